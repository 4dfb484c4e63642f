#include "platform/dos/xdg_folders.h"

#include <QDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {
// Sets an environment variable for the test's scope, then puts back what was there.
class ScopedEnv {
public:
    // A null value unsets the variable.
    ScopedEnv(const char* name, const char* value)
        : name_(name)
    {
        // Copied before setenv, which may overwrite the string getenv points to.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Not copied: the name must outlive the guard, as a literal does.
    const char* name_;
    // Empty when the variable was unset, which differs from holding an empty string.
    std::optional<std::string> old_;
};

TEST(XdgFolders, VariableHomeAndNoHome)
{
    // Without HOME (cron, a service) the account's own folder, never the shared temporary one.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string temp = account->pw_dir;
    const struct {
        const char* dataHome;
        const char* home;
        std::string expected;
    } cases[] = {
        { "/x/data", "/home/u", "/x/data" },
        { nullptr, "/home/u", "/home/u/.local/share" },
        { "relative/data", "/home/u", "/home/u/.local/share" }, // not absolute: ignored
        { "", "/home/u", "/home/u/.local/share" },
        // No home variable: the password database's.
        { nullptr, nullptr, temp + "/.local/share" },
        { nullptr, "", temp + "/.local/share" },
    };
    for (const auto& c : cases) {
        const ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(XdgDataHome().string(), c.expected);
    }
    const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(XdgConfigHome().string(), temp + "/.config");
}
}
