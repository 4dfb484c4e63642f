#pragma once
// The unattended UI: every box gets its positive answer, a disk prompt gets the next disk.

#include "platform/ui/ui_service.h"

#include <QtGlobal>
#include <optional>
#include <ostream>
#include <string>

// Drops what Qt itself would print (plugin notes, warnings of the offscreen platform), so an
// unattended run writes only its own lines; the program's own trace categories ("velmora.*")
// still pass. Returns the handler it replaces.
QtMessageHandler SilenceQtMessages();

class SilentUi : public UiService {
public:
    // `destination`: the directory put into the destination dialog (else its default).
    SilentUi(std::ostream& log, std::optional<std::string> destination);

    int MessageBox(const MessageBoxRequest& request) override;
    int ShowModal(QDialog& form) override;
    std::optional<std::string> SelectDirectory(const std::string& startDir) override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    void ProcessMessages() override;

private:
    void Log(const std::string& line);
    std::ostream& log_;
    std::optional<std::string> destination_;
};
