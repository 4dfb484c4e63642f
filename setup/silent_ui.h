#pragma once
// The unattended UI: every box gets its positive answer, a disk prompt gets the next disk.

#include "platform/ui/ui_service.h"

#include <optional>
#include <ostream>
#include <string>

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
