#pragma once
// The message table: four language blocks of the program's string resources, and the
// placeholder filler the stages build their boxes with.

#include "platform/ui/ui_service.h"

#include <string>

struct SetupRun;

// Bases of the language blocks; entry n of a block has the identifier base + n.
inline constexpr int kEnglishBase = 0;
inline constexpr int kGermanBase = 60;
inline constexpr int kDanishBase = 120;
inline constexpr int kSwedishBase = 180;

// A string resource of the program by identifier; empty for an unknown one.
std::string LoadString(int id);

// The standard button captions in the language of a block.
ButtonCaptions LanguageButtonCaptions(int base);

// The block for a WIN.INI language code ("DEU", "dan" ...); unknown codes give English.
int LanguageBase(const std::string& languageCode);
// The block the installation uses: WIN.INI [Intl] sLanguage, unless the setup list beside
// the program says International is anything but "True".
int ChooseLanguageBase();
// Fills the run's MsgTable from the chosen block and sets the standard button captions of
// the same language. Each window takes its own captions from the table when it is shown.
void LoadMessages(SetupRun& run);

// The first "%1" replaced by Arg1, then the first "%2" by Arg2; cut at 255 characters.
std::string FillMessage(
    const std::string& Template, const std::string& Arg1, const std::string& Arg2);

// The texts of the boxes the old table has no entry for (undo, uninstall, refused menu items),
// in the languages of the message table.
enum class UndoMsg {
    UndoFailedRun,
    UndoKilledRun, // %1 the application
    UninstallQuestion, // %1 the application
    Uninstalled, // %1 the application
    LeftInPlace,
    UndoIncomplete,
    MenuItemsRefused, // %1 the captions of the items not made
    TargetRefused, // %1 the file or folder, %2 why
    NoJournal, // %1 the journal that cannot be written
    InstallBusy, // %1 the destination
    NotRestored, // the heading of what an undo could not put back
};
std::string UndoText(UndoMsg id, int languageBase);
// The caption of the menu item that uninstalls `appName`.
std::string UninstallItemCaption(const std::string& appName);

// The boxes whose texts were never translated: English in every language.
enum class FixedMsg {
    IniDataMissing, // ini.dat cannot be used: the program ends
    SubdirsNotCreated, // a [Subdirs] folder could not be made
};
const std::string& FixedText(FixedMsg id);
// The box of an INI write that was refused.
std::string UnwritableIniText(const std::string& file);
