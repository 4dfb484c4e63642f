/*
 * Stands in for the user while a test runs. The Expect calls append steps to one queue shared by
 * boxes, directory and file dialogs and modal forms, so the order between different kinds is
 * checked as well. Each request from the program goes through Next, which hands out the front step
 * if its kind fits and otherwise fails the test, after which the caller answers as if cancelled.
 * Steps must therefore be queued before the code that shows something is run.
 */
#include "tests/support/scripted_ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <gtest/gtest.h>

namespace {
const char* scripted_KindName(int kind)
{
    // Indexed by the number of ScriptedUi::Kind, so the names must stay in the order of that enum.
    static const char* const names[]
        = { "message box", "select-directory dialog", "file dialog", "modal form" };
    return names[kind];
}

std::string scripted_Describe(const MessageBoxRequest& r)
{
    // Indexed by the number of the box type, so a type added or moved there needs the same change
    // here.
    static const char* const kinds[]
        = { "warning", "error", "information", "confirmation", "custom" };
    return std::string(kinds[int(r.kind)]) + " box \"" + r.text + "\" (caption \"" + r.caption
        + "\")";
}
}

ScriptedUi::ScriptedUi()
    : previous_(SetUiService(this))
{
}

ScriptedUi::~ScriptedUi()
{
    // With several of these alive, they must be destroyed in reverse order, or a service that is
    // already gone would be put back.
    SetUiService(previous_);
    for (const Step& step : script_)
        ADD_FAILURE() << "Expected a " << scripted_KindName(int(step.kind))
                      << " that was never shown";
}

void ScriptedUi::ExpectBox(int answer, std::function<void(const MessageBoxRequest&)> beforeAnswer)
{
    script_.push_back({ .kind = Kind::Box, .answer = answer, .onBox = std::move(beforeAnswer) });
}

void ScriptedUi::ExpectDirectory(std::optional<std::string> answer)
{
    script_.push_back({ .kind = Kind::Directory, .choice = std::move(answer) });
}

void ScriptedUi::ExpectFile(
    std::optional<std::string> answer, std::function<void(const FileDialogRequest&)> check)
{
    script_.push_back(
        { .kind = Kind::File, .choice = std::move(answer), .onFile = std::move(check) });
}

void ScriptedUi::ExpectModal(std::function<int(QDialog&)> drive)
{
    script_.push_back({ .kind = Kind::Modal, .drive = std::move(drive) });
}

std::vector<std::string> ScriptedUi::Texts() const
{
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_)
        texts.push_back(box.text);
    return texts;
}

std::optional<ScriptedUi::Step> ScriptedUi::Next(Kind kind, const std::string& what)
{
    if (script_.empty()) {
        ADD_FAILURE() << "Unexpected " << what;
        return std::nullopt;
    }
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "Unexpected " << what << " while a "
                      << scripted_KindName(int(script_.front().kind)) << " was expected";
        // The step that did not fit stays in the queue, so it can still serve a later request, and
        // is reported by the destructor if none comes.
        return std::nullopt;
    }
    Step step = std::move(script_.front());
    // Removed before its callback runs, so a callback that causes another box gets the step after
    // this one.
    script_.pop_front();
    return step;
}

int ScriptedUi::MessageBox(const MessageBoxRequest& request)
{
    // Recorded before the script is consulted, so Boxes and Texts also hold boxes nobody expected.
    boxes_.push_back(request);
    std::optional<Step> step = Next(Kind::Box, scripted_Describe(request));
    if (!step)
        return mrCancel;
    if (step->onBox)
        step->onBox(request);
    return step->answer;
}

int ScriptedUi::ShowModal(QDialog& form)
{
    std::optional<Step> step
        = Next(Kind::Modal, "modal form \"" + form.windowTitle().toStdString() + "\"");
    if (!step)
        return mrCancel;
    const int result = step->drive ? step->drive(form) : mrCancel;
    // Stored in the form too, so form.result() agrees with the returned value even if the callback
    // never set it.
    form.setResult(result);
    return result;
}

std::optional<std::string> ScriptedUi::SelectDirectory(const std::string& startDir)
{
    std::optional<Step> step
        = Next(Kind::Directory, "select-directory dialog at \"" + startDir + "\"");
    // An unexpected dialog and a step queued without a value both give nullopt; only the former
    // fails the test.
    return step ? step->choice : std::nullopt;
}

std::optional<std::string> ScriptedUi::ChooseFile(const FileDialogRequest& request)
{
    std::optional<Step> step = Next(
        Kind::File, "file dialog \"" + request.title + "\" for \"" + request.fileName + "\"");
    if (!step)
        return std::nullopt;
    if (step->onFile)
        step->onFile(request);
    return step->choice;
}

void ScriptedUi::ProcessMessages()
{
    // Runs the real Qt events, so posted messages and timers still work while the answers are
    // scripted.
    QCoreApplication::processEvents();
}
