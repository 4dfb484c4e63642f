#pragma once
// Old unit IconCtls.
// The icon list box: every icon of one file in a grid of equal cells running down a column,
// then on to the next column, with a horizontal scroll bar. Setting FileName loads the
// icons; the items carry the icons as objects, which the owner may read and copy but never
// releases.

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <QListWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIcon;

// Owner-draw state of a cell, as the old list box passed it.
enum TOwnerDrawStateBit : unsigned { odSelected = 1, odFocused = 2, odDisabled = 4 };
using TOwnerDrawState = unsigned;

// The shell's extractor as the list box calls it; tests put a double in its place.
struct TIconExtractor {
    std::function<int(const std::string& dosName)> Count;
    std::function<std::unique_ptr<TIcon>(const std::string& dosName, int index)> Extract;
};

class TIconListBox : public QListWidget {
public:
    explicit TIconListBox(QWidget* owner = nullptr);
    ~TIconListBox() override;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value);
    bool AutoDisable() const { return FAutoDisable; }
    void SetAutoDisable(bool value);
    bool EnableCaching() const { return FEnableCaching; }
    void SetEnableCaching(bool value);
    std::int16_t NumberOfIcons() const { return FNumberOfIcons; }
    std::int16_t XIcons() const { return FXIcons; }
    void SetXIcons(int value);
    std::int16_t YIcons() const { return FYIcons; }
    void SetYIcons(int value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);

    std::function<void(TIconListBox* sender)> OnFileChange;

    // The item list as the old control exposed it.
    int ItemCount() const { return count(); }
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }
    int ItemHeight() const { return FItemHeight; }
    int CellWidth() const { return FCellWidth; }
    // The item's icon object as it stands (none while not yet extracted in caching mode).
    TIcon* Objects(int index) const;

    // The item's icon; in caching mode it is extracted first when the item has none.
    TIcon* GetIcon(int index);
    // Paints one cell: the brush fill, then the icon centred. Errors are swallowed.
    void DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state);

    QSize sizeHint() const override;

    // The extractor in force (the platform's unless a test replaced it).
    static TIconExtractor& Extractor();
    static void ResetExtractor();

protected:
    bool event(QEvent* event) override;

private:
    void LoadIcons();
    void FreeIcons();
    void UpdateEnabled();
    void UpdateSize();
    std::unique_ptr<TIcon> ExtractIconAt(int index);

    std::string FFileName;
    bool FAutoDisable = true;
    bool FEnableCaching = true;
    std::int16_t FNumberOfIcons = -1;
    std::int16_t FCellWidth = 0;
    std::int16_t FXIcons = 0;
    std::int16_t FYIcons = 1;
    std::int16_t FItemHeight = 0;
    TColor FColor = clWindow;
    // One object slot per item, parallel to the items.
    std::vector<std::unique_ptr<TIcon>> FObjects;
};
