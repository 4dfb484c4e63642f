/*
 * Checks how setup picks its language and what the user then reads. WIN.INI and SETUP.LST together
 * select a block of string numbers; LoadMessages copies that block into the run's table and also
 * sets the button captions that message boxes use. The table tests compare the blocks with each
 * other through LoadString, and the FillMessage tests cover putting a path and a disk number into
 * a text. Button captions and the UI service are shared by the whole process, so a test that
 * changes them has to put them back.
 */
#include "setup/run/messages.h"
#include "setup/run/setup_list.h"
#include "setup/view/destination_dialog.h"
#include "tests/setup/setup_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <regex>
#include <set>

namespace {
struct LanguageCase {
    const char* name; // the case's name in the test list
    const char* winIni; // WIN.INI text, nullptr: no WIN.INI
    const char* international; // [Options] line of SETUP.LST, nullptr: no such key
    int base;
};

// The test library finds this overload through the type's namespace. Without it a failing case
// would be printed as raw bytes, pointers included, which tell the reader nothing.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LanguageTest : public SetupFixture, public ::testing::WithParamInterface<LanguageCase> { };

TEST_P(LanguageTest, ChoosesTheBlock)
{
    const LanguageCase& c = GetParam();
    if (c.winIni)
        WriteWinIni(c.winIni);
    // With a null international only a blank line is written, so the key is really absent and
    // WIN.INI decides. A key that is present must read exactly "True" to let WIN.INI decide;
    // "true" and "False" both give English, even with a German WIN.INI.
    WriteSetupList(std::string("[Options]\r\nAppname=Tool\r\n")
        + (c.international ? c.international : "") + "\r\n");
    EXPECT_EQ(ChooseLanguageBase(), c.base)
        << "WIN.INI " << (c.winIni ? c.winIni : "(none)") << ", "
        << (c.international ? c.international : "no International");
}

INSTANTIATE_TEST_SUITE_P(Codes, LanguageTest,
    ::testing::Values(LanguageCase { "LowerDeu", "[Intl]\nsLanguage=deu\n", nullptr, kGermanBase },
        LanguageCase { "Dea", "[Intl]\nsLanguage=DEA\n", nullptr, kGermanBase },
        LanguageCase { "Del", "[Intl]\nsLanguage=DEL\n", nullptr, kGermanBase },
        LanguageCase { "Des", "[Intl]\nsLanguage=DES\n", nullptr, kGermanBase },
        LanguageCase { "Dan", "[Intl]\nsLanguage=DAN\n", nullptr, kDanishBase },
        LanguageCase { "LowerSve", "[Intl]\nsLanguage=sve\n", nullptr, kSwedishBase },
        LanguageCase { "FraIsEnglish", "[Intl]\nsLanguage=FRA\n", nullptr, kEnglishBase },
        LanguageCase { "NoLanguageKey", "[Intl]\nsCountry=Deutschland\n", nullptr, kEnglishBase },
        LanguageCase { "NoWinIni", nullptr, nullptr, kEnglishBase },
        LanguageCase {
            "InternationalTrue", "[Intl]\nsLanguage=deu\n", "International=True", kGermanBase },
        LanguageCase { "InternationalLowerTrue", "[Intl]\nsLanguage=deu\n", "International=true",
            kEnglishBase },
        LanguageCase {
            "InternationalFalse", "[Intl]\nsLanguage=deu\n", "International=False", kEnglishBase }),
    [](const ::testing::TestParamInfo<LanguageCase>& param) {
        // The test library accepts only letters, digits and underscores here, and each name must
        // be unique within the suite.
        return std::string(param.param.name);
    });

TEST_F(SetupFixture, InternationalIsReadBesideTheProgramNotInTheCurrentDirectory)
{
    WriteWinIni("[Intl]\r\nsLanguage=DAN\r\n");
    WriteSetupList("[Options]\r\nInternational=False\r\n");
    // The current directory moves away from the list. If International were looked up there, the
    // key would be missing and DAN would select Danish; English shows that the list beside the
    // program was read.
    StartFrom("C:\\");
    EXPECT_EQ(ChooseLanguageBase(), kEnglishBase);
}

TEST_F(SetupFixture, LoadMessagesFillsTheChosenBlock)
{
    WriteWinIni("[Intl]\r\nsLanguage=deu\r\n");
    LoadMessages(run);
    for (int n = 1; n <= kMessageCount; ++n)
        EXPECT_EQ(run.MsgTable.Entry(n), LoadString(kGermanBase + n)) << n;
    // Named entries are the numbered ones.
    EXPECT_EQ(run.MsgTable[Msg::NoSetupList], LoadString(kGermanBase + 3));
    EXPECT_EQ(run.MsgTable[Msg::AbandonInstall], LoadString(kGermanBase + 31));
    // Entries count from 1. The numbers just outside the table, 0 and 32, give an empty text
    // instead of failing.
    EXPECT_EQ(run.MsgTable.Entry(0), "");
    EXPECT_EQ(run.MsgTable.Entry(32), "");
}

// The buttons each language's boxes carry, as the texts name them: upper case, no "&".
std::set<QString> pressableWords()
{
    // Reads the captions in force at the moment of the call, so LoadMessages must have run for the
    // language in question. "&Ignorieren" becomes "IGNORIEREN", the form the texts use.
    std::set<QString> words;
    for (TMsgDlgBtn b : { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbYes,
             TMsgDlgBtn::mbNo, TMsgDlgBtn::mbIgnore })
        words.insert(QString::fromStdString(ButtonCaption(b)).remove('&').toUpper());
    return words;
}

TEST_F(SetupFixture, ButtonsCarryTheWordsTheTextsTellTheUserToPress)
{
    const struct {
        const char* code;
        const char* cancel;
        const char* ignore;
        const char* changeDisk;
    } languages[] = {
        { "ENG", "Cancel", "&Ignore", "Change &disk..." },
        { "DEU", "Abbrechen", "&Ignorieren", "&Diskette wechseln..." },
        { "DAN", "Annuller", "&Ignorer", "&Skift diskette..." },
        { "SVE", "Avbryt", "&Ignorera", "&Byt diskett..." },
    };
    // One dialog serves all four languages, so each pass also shows that ApplyCaptions replaces
    // the captions of the pass before.
    TfrmDirSelect dialog;
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        WriteWinIni(std::string("[Intl]\r\nsLanguage=") + l.code + "\r\n");
        LoadMessages(run);
        dialog.ApplyCaptions(run.MsgTable);
        EXPECT_EQ(ButtonCaption(TMsgDlgBtn::mbCancel), l.cancel);
        EXPECT_EQ(ButtonCaption(TMsgDlgBtn::mbIgnore), l.ignore);
        EXPECT_EQ(ButtonCaption(TMsgDlgBtn::mbOK), "OK");
        EXPECT_EQ(CurrentButtonCaptions().ChangeDisk, l.changeDisk);
        // The dialog adds its own "&" to the plain caption: "Cancel" becomes "&Cancel".
        EXPECT_EQ(dialog.btnCancel->text(), QString("&") + QString::fromUtf8(l.cancel));
        // Every word in capitals that a box text names is a button of that language.
        const std::set<QString> buttons = pressableWords();
        // Two capitals or more are needed, so the first letter of an ordinary word does not count.
        // "SETUP.LST" gives two matches because the dot ends a word, which is why SETUP and LST
        // are skipped separately below, along with the other names that are not buttons.
        static const QRegularExpression capitals("\\b[[:upper:]]{2,}\\b");
        for (int n = 1; n <= kMessageCount; ++n) {
            const QString text = QString::fromStdString(run.MsgTable.Entry(n));
            for (auto m = capitals.globalMatch(text); m.hasNext();) {
                const QString word = m.next().captured();
                if (word == "SETUP" || word == "LST" || word == "BDE" || word == "INI")
                    continue;
                EXPECT_TRUE(buttons.contains(word)) << n << ": " << word.toStdString();
            }
        }
    }
    // The captions would otherwise stay Swedish, the last language of the loop, for the tests that
    // follow.
    SetButtonCaptions({});
}

TEST_F(SetupFixture, TheRealBoxShowsTheLanguagesCaptions)
{
    WriteWinIni("[Intl]\r\nsLanguage=SVE\r\n");
    LoadMessages(run);
    // Without a UI service MessageDlg opens a real QMessageBox. The previous service is kept so
    // that it can be put back once the box has closed.
    UiService* previous = SetUiService(nullptr);
    QStringList shown;
    // MessageDlg does not return until the box is answered, so the click has to be queued before
    // the call. The timer fires once the box runs its event loop, and by then the box is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAbstractButton* cancel = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            shown << b->text();
            if (b->text() == "Avbryt")
                cancel = b;
        }
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    const int answer = MessageDlg(run.MsgTable[Msg::InsertDisk], TMsgDlgType::mtInformation,
        { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore });
    SetUiService(previous);
    SetButtonCaptions({});
    EXPECT_EQ(answer, mrCancel);
    EXPECT_EQ(shown, (QStringList { "OK", "Avbryt", "&Ignorera" }));
}

TEST(MessageTable, EnglishEntriesAsShipped)
{
    // The texts are compared to the letter, so even the double space in entry 13 and the space
    // before the colon in entry 30 must stay.
    EXPECT_EQ(LoadString(3),
        "Error initializing Setup. Click CANCEL to quit setup, and check SETUP.LST file for "
        "errors.");
    EXPECT_EQ(LoadString(8), "An error occured allocating resources for the copy.");
    EXPECT_EQ(LoadString(10),
        "File %1 not found. Insert disk %2 and click OK. Click CANCEL to quit setup");
    EXPECT_EQ(LoadString(13),
        "Error initializing Database Engine.  You will need to run the BDE Config utility in "
        "order to set this alias (%1)");
    EXPECT_EQ(LoadString(30), "Error (%1) creating directory :");
    EXPECT_EQ(LoadString(31), "Are you sure you want to abandon the install?");
    EXPECT_EQ(LoadString(0), "");
    EXPECT_EQ(LoadString(32), "");
    EXPECT_EQ(LoadString(212), "");
}

// Every translation is there and keeps exactly the placeholders of its English entry.
TEST(MessageTable, TranslationsAreCompleteAndKeepPlaceholders)
{
    const std::regex placeholder("%[12]");
    auto placeholders = [&](const std::string& text) {
        std::string found;
        // The placeholders are joined in the order they appear: entry 10 gives "%1%2". A
        // translation that drops, repeats or swaps one gives a different string and fails.
        for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
            found += it->str();
        return found;
    };
    for (int base : { kGermanBase, kDanishBase, kSwedishBase }) {
        for (int n = 1; n <= kMessageCount; ++n) {
            const std::string text = LoadString(base + n);
            EXPECT_FALSE(text.empty()) << base + n;
            // This limit is in bytes, so an accented letter counts as two.
            EXPECT_LE(text.size(), 254u) << base + n;
            EXPECT_EQ(placeholders(text), placeholders(LoadString(n))) << base + n;
        }
    }
    // Words with accented letters are among these samples to show that the texts arrive as UTF-8.
    EXPECT_NE(LoadString(kSwedishBase + 10).find("IGNORERA"), std::string::npos);
    EXPECT_NE(LoadString(kGermanBase + 28).find("Möchten"), std::string::npos);
    EXPECT_NE(LoadString(kDanishBase + 26).find("Vælg"), std::string::npos);
}

TEST(FillMessage, PathAndDiskNumberInEntryTen)
{
    EXPECT_EQ(FillMessage(LoadString(10), "A:TOOL.EX_", "2"),
        "File A:TOOL.EX_ not found. Insert disk 2 and click OK. Click CANCEL to quit setup");
}

TEST(FillMessage, OnlyTheFirstOfEachPlaceholder)
{
    EXPECT_EQ(FillMessage("%1 and %1, %2 and %2", "x", "y"), "x and %1, y and %2");
    EXPECT_EQ(FillMessage("no placeholders", "x", "y"), "no placeholders");
}

TEST(FillMessage, PercentTwoBroughtInByArgOneIsReplacedWhenFirst)
{
    // %1 is filled first, which gives "[a%2b] then %2". The first %2 is now the one inside the
    // argument, so that one becomes Z and the template's own stays.
    EXPECT_EQ(FillMessage("[%1] then %2", "a%2b", "Z"), "[aZb] then %2");
}

TEST(FillMessage, ResultCutAt255Characters)
{
    const std::string template_ = "%1 end %2";
    const std::string filled = FillMessage(template_, std::string(300, 'x'), "2");
    // The 300 x alone pass the limit, so " end 2" is lost as well. The template itself is not
    // changed.
    EXPECT_EQ(filled, std::string(255, 'x'));
    EXPECT_EQ(template_, "%1 end %2");
    // The cut counts characters, not bytes.
    EXPECT_EQ(FillMessage("%1", std::string(254, 'a') + "äx", ""), std::string(254, 'a') + "ä");
}
}
