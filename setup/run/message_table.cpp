// The program's string resources: four language blocks of 31 messages. Entry n of a block
// has the identifier base + n (English 0, German 60, Danish 120, Swedish 180).

#include "setup/run/messages.h"
#include "setup/run/setup_run.h"

#include <array>

namespace {
using Block = std::array<const char*, kMessageCount>;

// The position decides the identifier: the first text is message 1, and "Install Progress - Disk"
// stands at both 2 and 23 because each place has its own number. Neighbouring literals without a
// comma are one message, so a lost comma joins two texts and moves all later ones up by one. The
// block would still compile, with a null pointer in its last place. Messages 10, 13 to 16 and 30
// carry %1, and message 10 carries %2 as well.
constexpr Block kEnglish = {
    " Setup",
    "Install Progress - Disk",
    "Error initializing Setup. Click CANCEL to quit setup, and check SETUP.LST file for errors.",
    "Setup is now ready to begin the installation. Click OK to start, or CANCEL to quit setup.",
    "An error occurred during installation. Click CANCEL to quit setup",
    "An error occurred while executing an external task - the application may not be installed "
    "correctly. Click CANCEL to quit setup",
    "Installation successful. Click OK to quit setup.",
    "An error occured allocating resources for the copy.",
    "An error occurred while copying. Click CANCEL to continue.",
    "File %1 not found. Insert disk %2 and click OK. Click CANCEL to quit setup",
    "External task spawn failed! Error:",
    "Error creating program manager group.",
    "Error initializing Database Engine.  You will need to run the BDE Config utility in order "
    "to set this alias (%1)",
    "Alias %1 set successfully.",
    "Alias %1 already exists. This application may not work as expected. Contact your software "
    "supplier for more information.",
    "Alias %1 was not set due to an undefined error. Contact your software supplier for more "
    "information.",
    "Error closing Database Engine. Alias probably set, but exit and restart Windows for "
    "security.",
    "Waiting...",
    "Copying:",
    "Updating Program Manager...",
    "Updating BDE Alias...",
    "Updating INI Files...",
    "Install Progress - Disk",
    "Action",
    "Progress",
    "Select Directories",
    "Choose the destination drive / directory:",
    "That directory already exists. Do you want to use it?",
    "You must enter a valid drive / directory!",
    "Error (%1) creating directory :",
    "Are you sure you want to abandon the install?",
};

// Identifiers 61 to 91, in the same order as the English block. A translation has to keep the
// placeholders of its English message, since the code that fills them does not depend on the
// language. The words in capitals, such as ABBRECHEN, must agree with the German row in
// LanguageButtonCaptions, or a text would name a button that the box does not show.
constexpr Block kGerman = {
    " Setup",
    "Installationsfortschritt - Diskette",
    "Fehler beim Initialisieren von Setup. Klicken Sie auf ABBRECHEN, um Setup zu beenden, und "
    "prüfen Sie die Datei SETUP.LST auf Fehler.",
    "Setup ist jetzt bereit, mit der Installation zu beginnen. Klicken Sie auf OK, um zu "
    "starten, oder auf ABBRECHEN, um Setup zu beenden.",
    "Bei der Installation ist ein Fehler aufgetreten. Klicken Sie auf ABBRECHEN, um Setup zu "
    "beenden",
    "Beim Ausführen eines externen Programms ist ein Fehler aufgetreten - die Anwendung ist "
    "möglicherweise nicht richtig installiert. Klicken Sie auf ABBRECHEN, um Setup zu beenden",
    "Die Installation war erfolgreich. Klicken Sie auf OK, um Setup zu beenden.",
    "Beim Bereitstellen der Mittel für das Kopieren ist ein Fehler aufgetreten.",
    "Beim Kopieren ist ein Fehler aufgetreten. Klicken Sie auf ABBRECHEN, um fortzufahren.",
    "Die Datei %1 wurde nicht gefunden. Legen Sie Diskette %2 ein und klicken Sie auf OK. "
    "Klicken Sie auf ABBRECHEN, um Setup zu beenden",
    "Das externe Programm konnte nicht gestartet werden! Fehler:",
    "Fehler beim Anlegen der Programm-Manager-Gruppe.",
    "Fehler beim Initialisieren der Database Engine. Sie müssen das Programm BDE Config "
    "ausführen, um diesen Alias (%1) einzurichten",
    "Alias %1 wurde erfolgreich eingerichtet.",
    "Alias %1 ist bereits vorhanden. Diese Anwendung funktioniert möglicherweise nicht wie "
    "erwartet. Weitere Auskünfte erhalten Sie bei Ihrem Softwarelieferanten.",
    "Alias %1 wurde wegen eines unbekannten Fehlers nicht eingerichtet. Weitere Auskünfte "
    "erhalten Sie bei Ihrem Softwarelieferanten.",
    "Fehler beim Schließen der Database Engine. Der Alias ist wahrscheinlich eingerichtet; "
    "beenden Sie aber zur Sicherheit Windows und starten Sie es neu.",
    "Bitte warten...",
    "Kopiere:",
    "Programm-Manager wird aktualisiert...",
    "BDE-Alias wird aktualisiert...",
    "INI-Dateien werden aktualisiert...",
    "Installationsfortschritt - Diskette",
    "Aktion",
    "Fortschritt",
    "Verzeichnisse wählen",
    "Wählen Sie das Ziellaufwerk / -verzeichnis:",
    "Dieses Verzeichnis ist bereits vorhanden. Möchten Sie es verwenden?",
    "Sie müssen ein gültiges Laufwerk / Verzeichnis angeben!",
    "Fehler (%1) beim Anlegen des Verzeichnisses :",
    "Möchten Sie die Installation wirklich abbrechen?",
};

// Identifiers 121 to 151. Message 10, for example, is 130 and names the file as %1 and the disk as
// %2, as in the other blocks. ANNULLER in these texts is the "Annuller" caption of the Danish row
// below.
constexpr Block kDanish = {
    " Setup",
    "Installationsforløb - Diskette",
    "Fejl ved start af installationen. Klik på ANNULLER for at afslutte installationen, og "
    "kontrollér filen SETUP.LST for fejl.",
    "Installationen er nu klar til at begynde. Klik på OK for at starte eller på ANNULLER for "
    "at afslutte installationen.",
    "Der opstod en fejl under installationen. Klik på ANNULLER for at afslutte installationen",
    "Der opstod en fejl under kørslen af et eksternt program - programmet er måske ikke "
    "installeret korrekt. Klik på ANNULLER for at afslutte installationen",
    "Installationen lykkedes. Klik på OK for at afslutte installationen.",
    "Der opstod en fejl ved tildelingen af ressourcer til kopieringen.",
    "Der opstod en fejl under kopieringen. Klik på ANNULLER for at fortsætte.",
    "Filen %1 blev ikke fundet. Indsæt diskette %2, og klik på OK. Klik på ANNULLER for at "
    "afslutte installationen",
    "Det eksterne program kunne ikke startes! Fejl:",
    "Fejl ved oprettelse af gruppen i Programstyring.",
    "Fejl ved start af Database Engine. Du skal køre programmet BDE Config for at oprette "
    "dette alias (%1)",
    "Aliasset %1 er oprettet.",
    "Aliasset %1 findes allerede. Programmet virker måske ikke som forventet. Kontakt din "
    "softwareleverandør for at få flere oplysninger.",
    "Aliasset %1 blev ikke oprettet på grund af en ukendt fejl. Kontakt din "
    "softwareleverandør for at få flere oplysninger.",
    "Fejl ved lukning af Database Engine. Aliasset er sandsynligvis oprettet, men afslut og "
    "genstart Windows for en sikkerheds skyld.",
    "Venter...",
    "Kopierer:",
    "Opdaterer Programstyring...",
    "Opdaterer BDE-alias...",
    "Opdaterer INI-filer...",
    "Installationsforløb - Diskette",
    "Handling",
    "Forløb",
    "Vælg biblioteker",
    "Vælg destinationsdrev / -bibliotek:",
    "Dette bibliotek findes allerede. Vil du bruge det?",
    "Du skal angive et gyldigt drev / bibliotek!",
    "Fejl (%1) ved oprettelse af bibliotek :",
    "Er du sikker på, at du vil afbryde installationen?",
};

// Identifiers 181 to 211. Message 10 also mentions IGNORERA, a choice that message 10 of the other
// blocks does not name; its caption is "&Ignorera" in the Swedish row below.
constexpr Block kSwedish = {
    " Setup",
    "Installationsförlopp - Diskett",
    "Fel vid start av installationsprogrammet. Klicka på AVBRYT för att avsluta installationen "
    "och kontrollera att filen SETUP.LST inte innehåller fel.",
    "Installationsprogrammet är klart att börja installationen. Klicka på OK för att starta "
    "eller på AVBRYT för att avsluta installationen.",
    "Ett fel uppstod under installationen. Klicka på AVBRYT för att avsluta installationen",
    "Ett fel uppstod när ett externt program kördes - programmet kanske inte är korrekt "
    "installerat. Klicka på AVBRYT för att avsluta installationen",
    "Installationen lyckades. Klicka på OK för att avsluta installationen.",
    "Ett fel uppstod när resurser för kopieringen skulle reserveras.",
    "Ett fel uppstod vid kopieringen. Klicka på AVBRYT för att fortsätta.",
    "Filen %1 hittades inte. Sätt in diskett %2 och klicka på OK. Klicka på AVBRYT för att "
    "avsluta installationen. Välj IGNORERA för att ignorera felet.",
    "Det externa programmet kunde inte startas! Fel:",
    "Fel när gruppen i Programhanteraren skulle skapas.",
    "Fel vid start av Database Engine. Du måste köra programmet BDE Config för att skapa detta "
    "alias (%1)",
    "Aliaset %1 har skapats.",
    "Aliaset %1 finns redan. Programmet kanske inte fungerar som väntat. Kontakta din "
    "programvaruleverantör för mer information.",
    "Aliaset %1 skapades inte på grund av ett okänt fel. Kontakta din programvaruleverantör "
    "för mer information.",
    "Fel när Database Engine skulle stängas. Aliaset är troligen skapat, men avsluta och starta "
    "om Windows för säkerhets skull.",
    "Väntar...",
    "Kopierar:",
    "Uppdaterar Programhanteraren...",
    "Uppdaterar BDE-alias...",
    "Uppdaterar INI-filer...",
    "Installationsförlopp - Diskett",
    "Åtgärd",
    "Förlopp",
    "Välj kataloger",
    "Välj målenhet / -katalog:",
    "Den katalogen finns redan. Vill du använda den?",
    "Du måste ange en giltig enhet / katalog!",
    "Fel (%1) när katalogen skulle skapas :",
    "Är du säker på att du vill avbryta installationen?",
};

// Pairs each base with its block, so a new language needs an entry here before LoadString can find
// its texts. The bases lie 60 apart and a block fills 31 numbers, so the ranges do not overlap and
// the order of the entries does not affect the result. The blocks are held by pointer, which
// avoids a second copy of the tables.
constexpr std::array<std::pair<int, const Block*>, 4> kBlocks = { {
    { kEnglishBase, &kEnglish },
    { kGermanBase, &kGerman },
    { kDanishBase, &kDanish },
    { kSwedishBase, &kSwedish },
} };
}

// Finds the block whose range contains the identifier and returns a copy of its text, with the
// placeholders still unfilled. For 83, the English base gives 83, which is too high; the German
// base gives 23, so the result is the text at index 22, "Installationsfortschritt - Diskette".
std::string LoadString(int id)
{
    for (const auto& [base, block] : kBlocks) {
        // Negative when the identifier lies below this base; the lower bound in the next test
        // rejects that before n is used as an index.
        const int n = id - base;
        // Message numbers start at 1 and array indexes at 0, hence the n - 1. The base itself is
        // no message: 60 gives 0 for German and 60 for English, and both are rejected.
        if (n >= 1 && n <= kMessageCount)
            return (*block)[static_cast<std::size_t>(n - 1)];
    }
    // Reached for numbers between the blocks, such as 40, and for those below 1 or above 211. The
    // caller gets an empty text and no error, so a wrong identifier shows up as a blank message.
    return std::string();
}

// Looks up the row for a language base and returns a copy of its captions. The table is static, so
// it is built once and shared by later calls. An "&" marks the letter that works as the button's
// keyboard shortcut; in German it is also all that distinguishes Abort from Cancel.
ButtonCaptions LanguageButtonCaptions(int base)
{
    // The words the texts of each block tell the user to press (ABBRECHEN, ANNULLER, AVBRYT,
    // IGNORERA ...) are these captions. Columns: Yes, No, OK, Cancel, Abort, Retry, Ignore,
    // All, Help, then the disk prompt's button, its box's title, label, items and "no disk".
    struct Row {
        // The key compared with the function's argument. It must be the exact base, not a message
        // identifier from that block: 60 finds the German row, 61 finds none.
        int base;
        // Filled by position with 14 texts, so the members of ButtonCaptions and the columns of
        // the rows must stay in the same order. Swapping two texts would still compile and put the
        // wrong words on the buttons.
        ButtonCaptions captions;
    };
    // clang-format off
    static const Row rows[] = {
        { kGermanBase, { "&Ja", "&Nein", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Alle", "&Hilfe",
            "&Diskette wechseln...", "Diskette wechseln", "Diskette in Laufwerk %1:", "Diskette %1 (%2)", "Keine Diskette" } },
        { kDanishBase, { "&Ja", "&Nej", "OK", "Annuller", "&Afbryd", "&Prøv igen", "&Ignorer", "&Alle", "&Hjælp",
            "&Skift diskette...", "Skift diskette", "Diskette i drev %1:", "Diskette %1 (%2)", "Ingen diskette" } },
        { kSwedishBase, { "&Ja", "&Nej", "OK", "Avbryt", "&Avbryt", "&Försök igen", "&Ignorera", "&Alla", "&Hjälp",
            "&Byt diskett...", "Byt diskett", "Diskett i enhet %1:", "Diskett %1 (%2)", "Ingen diskett" } },
    };
    // clang-format on
    for (const Row& row : rows)
        if (row.base == base)
            return row.captions;
    // English has no row, so it ends here like an unknown base and gets a ButtonCaptions with its
    // default values.
    return {};
}
