#pragma once
// Old unit CCopydlg.
// The copy box component: copies FileList from SourceDir to TargetDir with a progress form,
// the directory, disk and space checks and the overwrite questions. The run itself is the copy
// engine's; the box puts its progress form in front of it.

#include "dialogs/copy_engine.h"

#include <QObject>

class TCCopyBox;

class TCCopyBoxDlg : public QObject {
    Q_OBJECT
public:
    explicit TCCopyBoxDlg(QObject* owner = nullptr);
    ~TCCopyBoxDlg() override;

private:
    TCopyEngine engine_;

public:
    // The run's folders and files, kept from one run to the next; the run normalises the two
    // folders.
    std::string& SourceDir = engine_.SourceDir;
    std::string& TargetDir = engine_.TargetDir;
    std::vector<std::string>& FileList = engine_.FileList;

    // One copy run with all its boxes. Errors of the file calls (EInOutError) pass out to the
    // caller; the progress form is gone by then. FileList is left as it is.
    TCopyResult Execute(TOverwrite overwrite = TOverwrite::Replace);

    // The progress form of the running Execute; none outside a run.
    TCCopyBox* CopyBox() const { return copyBox_; }
    bool Running() const { return copyBox_ != nullptr; }

private:
    TCCopyBox* copyBox_ = nullptr;
};
