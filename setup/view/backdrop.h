#pragma once
// The full-screen backdrop window (the old Main unit's form): gradient, application title, and the
// start of the run.

#include "platform/graphics/types.h"

#include <QEvent>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class TCanvas;
struct SetupRun;

// WM_USER + 1: the start message the backdrop posts to itself once shown.
inline constexpr int WM_USER = 0x400;
inline constexpr int kStartMessage = WM_USER + 1;

// One band of the backdrop gradient: a rectangle and its blue level (red and green are 0).
struct BackdropBand {
    TRect rect;
    int blue = 0;
};
// The 256 bands and the black rest (blue 0, last) of a window of `width` x `height`.
// Step is height div 255, so a window lower than 255 pixels has only empty bands.
std::vector<BackdropBand> BackdropBands(int width, int height);

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(SetupRun& run, QWidget* parent = nullptr);
    ~TfrmMain() override;

    QLabel* labDesc = nullptr;
    QLabel* labShadow = nullptr;
    QLabel* Label1 = nullptr;

    void FormShow();
    void fill_mainform(TCanvas& canvas);
    void FormPaint();
    void FormDestroy();
    void FormCreate();
    // Title labels from [Options] Appname, then the message table.
    void SetTitle();
    // Draws the title and the credit line once into a scratch image, so that the first paint
    // finds their glyphs made (the title's are large, and hinted).
    void DrawTitlesAhead();

    // What the start message runs: the whole setup run (main wires it to the engine).
    std::function<void()> OnStart;
    // Run once when the start message has come before the window system has exposed the
    // window, and so waits for its first paint: what the run needs first, made meanwhile.
    std::function<void()> OnPrepare;
    // Whether the start message is posted when the window is shown (tests switch it off).
    void SetAutoStart(bool on) { autoStart_ = on; }
    // While set, closing the window (Alt+F4) or Esc asks this instead of closing it.
    std::function<void()> OnCloseRequest;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void ReleaseStart();

    SetupRun& run_;
    bool autoStart_ = true;
    bool destroyed_ = false;
    bool painted_ = false;
    // A start message that came before the first paint, waiting for it.
    bool startHeld_ = false;
    bool paintWaitOver_ = false;
};

// The event type that carries the start message.
QEvent::Type StartMessageEventType();
