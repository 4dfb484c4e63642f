/*
 * Checks the small part of the Windows module API that serves the registration strings.
 * LoadLibrary gives a handle for the user library, LoadString reads user and company from the
 * drive map through it, and FreeLibrary ends its use. The tests cover name matching, cutting to
 * the buffer size, and the values used when the map has none.
 */
#include "platform/system/modules.h"
#include "tests/support/temp_drives.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The registration strings as LoadString gives them with the old 30-byte buffer.
std::pair<std::string, std::string> Registration()
{
    std::string user, company;
    const HINSTANCE user_module = LoadLibrary("USER");
    // LoadLibrary returns errors through the handle itself: values below HINSTANCE_ERROR are error
    // codes, not modules.
    EXPECT_GE(user_module, HINSTANCE_ERROR);
    LoadString(user_module, IDS_REGISTERED_USER, user, 30);
    LoadString(user_module, IDS_REGISTERED_COMPANY, company, 30);
    FreeLibrary(user_module);
    return { user, company };
}

TEST(Modules, OnlyTheUserLibraryLoads)
{
    for (const char* name : { "user", "USER.EXE" }) {
        const HINSTANCE module = LoadLibrary(name);
        EXPECT_GE(module, HINSTANCE_ERROR) << name;
        FreeLibrary(module);
    }
    EXPECT_EQ(LoadLibrary("GDI"), ERROR_MODULE_NOT_FOUND);
    // Starts non-empty to show that a failed LoadString clears the text.
    std::string text = "old";
    EXPECT_EQ(LoadString(ERROR_MODULE_NOT_FOUND, IDS_REGISTERED_USER, text, 30), 0);
    EXPECT_EQ(text, "");
}

TEST(Modules, RegistrationComesFromTheDriveMap)
{
    TempDrives drives;
    // Section and key names match in any case, and blanks around a value are dropped.
    drives.WriteRawMap("[Registration]\r\nUser = Åsa Lindqvist \r\ncompany=Velmora Works\r\n");
    EXPECT_EQ(
        Registration(), std::make_pair(std::string("Åsa Lindqvist"), std::string("Velmora Works")));

    // The buffer holds 29 characters and the terminator; a cut never splits a character.
    drives.WriteRawMap("[registration]\nUser=ÆØÅæøå-789012345678901234567890123456789\n");
    // Seven characters up to the dash and 22 digits make 29, although the text takes 35 bytes in
    // UTF-8.
    EXPECT_EQ(Registration().first, "ÆØÅæøå-7890123456789012345678");
    std::string tiny;
    const HINSTANCE user_module = LoadLibrary("USER");
    // A size of 1 has room for the terminator only. With 4, three characters fit, and the result
    // counts characters, not their six bytes.
    EXPECT_EQ(LoadString(user_module, IDS_REGISTERED_USER, tiny, 1), 0);
    EXPECT_EQ(LoadString(user_module, IDS_REGISTERED_USER, tiny, 4), 3);
    EXPECT_EQ(tiny, "ÆØÅ");
    EXPECT_EQ(LoadString(user_module, 999, tiny, 30), 0);
    FreeLibrary(user_module);
    EXPECT_EQ(LoadString(user_module, IDS_REGISTERED_USER, tiny, 30), 0) << "freed module";
}

TEST(Modules, UserDefaultsToTheAccountAndCompanyToNothing)
{
    TempDrives drives;
    drives.WriteRawMap("[Drives]\nC=~/c\n[Other]\nUser=not this one\n");
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    std::string fullName = account->pw_gecos ? account->pw_gecos : "";
    // The account's full name ends at the first comma; without one, the whole field is kept. If it
    // is empty, the login name is expected.
    fullName = fullName.substr(0, fullName.find(','));
    const auto [user, company] = Registration();
    EXPECT_EQ(user, (fullName.empty() ? std::string(account->pw_name) : fullName).substr(0, 29));
    EXPECT_EQ(company, "");
}

}
