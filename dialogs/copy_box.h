#pragma once
// Old unit CCopydlg.
// The copy box component: copies FileList from SourceDir to TargetDir with a progress form,
// the directory, disk and space checks and the overwrite questions.

#include "dialogs/copy_engine.h"

#include <QObject>

class TCCopyBox;

class TCCopyBoxDlg : public QObject, public TCopyEngine {
    Q_OBJECT
public:
    explicit TCCopyBoxDlg(QObject* owner = nullptr);
    ~TCCopyBoxDlg() override;

    // One copy run with all its boxes. Errors of the file calls (EInOutError) pass out to the
    // caller; the progress form is gone by then. FileList is left as it is.
    TCopyResult Execute();

    // The progress form of the running Execute; none outside a run.
    TCCopyBox* CopyBox() const { return copyBox_; }
    bool Running() const { return copyBox_ != nullptr; }

private:
    TCCopyBox* copyBox_ = nullptr;
};
