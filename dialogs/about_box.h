#pragma once
// Old units Aboutdlg (the component) and About (its form).
// The about box component: a modal box with the product's four texts, the application's icon
// and facts about the machine read at the moment it opens.

#include <QDialog>
#include <QObject>
#include <cstdint>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class TImage;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    QFrame* Panel1 = nullptr;
    TImage* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* UserName = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* CompanyName = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* WinVersion = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* DosVersion = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Coprocessor = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* CPU = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* FreeMemory = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* FreeResources = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* FreeDisk = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CenterOnScreen();

    QSize centredFrame_;
};

class TAboutBoxDlg : public QObject {
public:
    explicit TAboutBoxDlg(QObject* owner = nullptr);

    std::string ProductName;
    std::string Version;
    std::string Copyright;
    std::string Comments;

    // Shows the box modally; true when it ended with OK (its button closes it, which is not).
    bool Execute();

private:
    std::uint16_t UserModule = 0;
    std::string NameBuffer;
    std::uint16_t WinVersionWord = 0;
    std::uint16_t DosVersionWord = 0;
    std::uint32_t WinFlags = 0;
};

// The box's value texts.
std::string WinVersionText(std::uint16_t word); // low byte major: 0x0A03 -> "3.10"
std::string DosVersionText(std::uint16_t word); // high byte major: 0x0616 -> "6.22"
std::string CoprocessorText(std::uint32_t winFlags);
std::string CpuText(std::uint32_t winFlags); // empty when no class bit is set
std::string FreeMemoryText(std::uint64_t bytes);
std::string FreeResourcesText(unsigned percent);
std::string FreeDiskText(std::int64_t bytes); // -1 (unreadable) shows as 0
