// The texts of the undo, uninstall and refused-item boxes, in the four languages of the
// message table, and the texts that are the same in every language.
#include "setup/run/messages.h"

#include <array>

namespace {

// Must equal the number of UndoMsg enumerators. Texts with more initialisers than this do not
// compile, but with fewer the remaining entries are null pointers, and UndoText would build a
// std::string from null, which is undefined behaviour.
constexpr std::size_t kUndoTexts = 11;
using Texts = std::array<const char*, kUndoTexts>;

// Entries stand in UndoMsg order, because the enumerator's value is the index. Adjacent literals
// join into one text, so only the commas separate entries: a lost comma merges two texts, moves
// the later ones down one place and leaves the last entry null, all without a compile error.
// FillMessage replaces only the first %1 and the first %2, so each text holds a placeholder at
// most once.
constexpr Texts kEnglish = {
    "The installation did not finish. Do you want to undo the changes it made? Click YES to "
    "undo them, or NO to keep them.",
    "An earlier installation of %1 was stopped before it finished. Do you want to undo the "
    "changes it made? Click YES to undo them, or NO to keep them.",
    "Do you want to remove %1 and everything its installation added? Click YES to remove it, "
    "or NO to keep it.",
    "%1 has been removed.",
    "Left in place:",
    "Some changes could not be undone.",
    "These menu items were not made, because their programs are not in the folder the "
    "application was installed to: %1",
    "Setup may not change %1: %2. It was left as it is.",
    "Setup cannot keep the record of its changes in %1, so it has not installed anything. Make "
    "room there or make the folder writable, then run Setup again.",
    "Another Setup is installing or removing this application in %1 now. Run Setup again when "
    "it has finished.",
    "These could not be put back:",
};

// Same order and same placeholders as kEnglish. The umlauts are in plain narrow literals, so their
// bytes depend on the encoding the compiler assumes for source and execution. Long wording here
// leaves less room for the inserted name, since FillMessage cuts a filled text at 255 characters.
constexpr Texts kGerman = {
    "Die Installation wurde nicht abgeschlossen. Möchten Sie die vorgenommenen Änderungen "
    "rückgängig machen? Klicken Sie auf JA, um sie rückgängig zu machen, oder auf NEIN, um sie "
    "zu behalten.",
    "Eine frühere Installation von %1 wurde vor ihrem Ende abgebrochen. Möchten Sie die "
    "vorgenommenen Änderungen rückgängig machen? Klicken Sie auf JA, um sie rückgängig zu "
    "machen, oder auf NEIN, um sie zu behalten.",
    "Möchten Sie %1 und alles, was bei der Installation hinzugefügt wurde, entfernen? Klicken "
    "Sie auf JA, um es zu entfernen, oder auf NEIN, um es zu behalten.",
    "%1 wurde entfernt.",
    "Nicht entfernt:",
    "Einige Änderungen konnten nicht rückgängig gemacht werden.",
    "Diese Menüeinträge wurden nicht angelegt, weil ihre Programme nicht in dem Ordner liegen, "
    "in den die Anwendung installiert wurde: %1",
    "Setup darf %1 nicht ändern: %2. Es wurde so gelassen, wie es ist.",
    "Setup kann die Aufzeichnung seiner Änderungen in %1 nicht führen und hat daher nichts "
    "installiert. Schaffen Sie dort Platz oder machen Sie den Ordner beschreibbar, und starten "
    "Sie Setup dann erneut.",
    "Ein anderes Setup installiert oder entfernt diese Anwendung gerade in %1. Starten Sie Setup "
    "erneut, wenn es fertig ist.",
    "Folgendes konnte nicht wiederhergestellt werden:",
};

// Same order and placeholders as kEnglish; a new UndoMsg needs its text at the same position in
// this table too.
constexpr Texts kDanish = {
    "Installationen blev ikke fuldført. Vil du fortryde de ændringer, den har foretaget? Klik "
    "på JA for at fortryde dem, eller på NEJ for at beholde dem.",
    "En tidligere installation af %1 blev afbrudt, før den var færdig. Vil du fortryde de "
    "ændringer, den har foretaget? Klik på JA for at fortryde dem, eller på NEJ for at "
    "beholde dem.",
    "Vil du fjerne %1 og alt, hvad installationen har tilføjet? Klik på JA for at fjerne det, "
    "eller på NEJ for at beholde det.",
    "%1 er blevet fjernet.",
    "Ikke fjernet:",
    "Nogle ændringer kunne ikke fortrydes.",
    "Disse menupunkter blev ikke oprettet, fordi deres programmer ikke ligger i den mappe, "
    "programmet blev installeret i: %1",
    "Setup må ikke ændre %1: %2. Det blev ladt, som det er.",
    "Setup kan ikke føre fortegnelsen over sine ændringer i %1 og har derfor ikke installeret "
    "noget. Skaf plads der, eller gør mappen skrivbar, og kør derefter Setup igen.",
    "Et andet Setup installerer eller fjerner dette program i %1 lige nu. Kør Setup igen, når "
    "det er færdigt.",
    "Følgende kunne ikke sættes tilbage:",
};

// A placeholder may move within a translated sentence, because FillMessage searches for it by name
// and not by position.
constexpr Texts kSwedish = {
    "Installationen slutfördes inte. Vill du ångra de ändringar den gjorde? Klicka på JA för "
    "att ångra dem, eller på NEJ för att behålla dem.",
    "En tidigare installation av %1 avbröts innan den var klar. Vill du ångra de ändringar den "
    "gjorde? Klicka på JA för att ångra dem, eller på NEJ för att behålla dem.",
    "Vill du ta bort %1 och allt som installationen lade till? Klicka på JA för att ta bort "
    "det, eller på NEJ för att behålla det.",
    "%1 har tagits bort.",
    "Inte borttaget:",
    "Vissa ändringar kunde inte ångras.",
    "Dessa menyposter skapades inte, eftersom deras program inte ligger i den mapp som "
    "programmet installerades i: %1",
    "Setup får inte ändra %1: %2. Det lämnades som det är.",
    "Setup kan inte föra förteckningen över sina ändringar i %1 och har därför inte "
    "installerat något. Skapa utrymme där eller gör mappen skrivbar, och kör sedan Setup igen.",
    "Ett annat Setup installerar eller tar bort det här programmet i %1 just nu. Kör Setup igen "
    "när det är klart.",
    "Följande kunde inte återställas:",
};

// Indexed by FixedMsg. These are std::string objects, not literals, so that FixedText can return a
// reference that stays valid after the call.
const std::array<std::string, 2> kFixed = {
    "Error opening required file. Click Cancel to abort.",
    "Error creating destination directory tree. Click Cancel to abort",
};

} // namespace

// Picks the table by language base, then the text by enumerator. With kGermanBase (60) and
// UndoMsg::Uninstalled (index 3) the result is "%1 wurde entfernt.": placeholders come back
// unfilled, and filling them is left to the caller.
std::string UndoText(UndoMsg id, int languageBase)
{
    // English is the default, so kEnglishBase and any base not tested below both end here.
    const Texts* texts = &kEnglish;
    // The bases are compared exactly: 60 selects German, while 61, the identifier of that block's
    // first entry, would give English.
    if (languageBase == kGermanBase)
        texts = &kGerman;
    else if (languageBase == kDanishBase)
        texts = &kDanish;
    else if (languageBase == kSwedishBase)
        texts = &kSwedish;
    // The index is not range-checked, so id must be a declared enumerator. The literal is copied
    // into a new string that the caller may change.
    return (*texts)[static_cast<std::size_t>(id)];
}

// Takes no language base, so the caption is English whichever message block was chosen.
std::string UninstallItemCaption(const std::string& appName)
{
    // An empty name leaves "Uninstall " with its trailing blank.
    return "Uninstall " + appName;
}

// Returns a reference to the static table, with no copy made.
const std::string& FixedText(FixedMsg id)
{
    // Unchecked index, as in UndoText: a new FixedMsg needs its text in kFixed, at the same
    // position, and a larger array size.
    return kFixed[static_cast<std::size_t>(id)];
}

// The name is appended rather than filled in through FillMessage, so a "%1" inside it stays as it
// is and nothing is cut at 255 characters.
std::string UnwritableIniText(const std::string& file)
{
    return "Unable to write to " + file;
}
