/*
 * Checks how the preferences and log file paths are built from the environment: XDG variables when
 * set to absolute folders, HOME-based defaults otherwise, and the bare file name in the current
 * folder when no folder can be found. ScopedEnv changes each variable for one test only and puts
 * the old value back, so the tests depend neither on the machine's environment nor on each other.
 */
#include "app/core/user_folders.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace veldar::app {
namespace {

// Sets or unsets an environment variable for the life of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The earlier value is copied because a later setenv may overwrite the storage that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // The variable is unset when there was none before, so each test leaves the environment as it
    // found it.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFolders, XdgFoldersWhenSet) {
  ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg/");
  ScopedEnv state("XDG_STATE_HOME", "/tmp/st");
  EXPECT_EQ(preferences_file_path(), "/tmp/cfg/veldar/veldar.prf");
  EXPECT_EQ(log_file_path(), "/tmp/st/veldar/veldar.log");
}

TEST(UserFolders, HomeFallbackWhenUnsetOrRelative) {
  ScopedEnv home("HOME", "/home/surveyor");
  // A relative value is passed over like an unset one, so the HOME default is used.
  ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");
  ScopedEnv state("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(preferences_file_path(), "/home/surveyor/.config/veldar/veldar.prf");
  EXPECT_EQ(log_file_path(), "/home/surveyor/.local/state/veldar/veldar.log");
}

TEST(UserFolders, CurrentFolderWhenNoneCanBeDetermined) {
  ScopedEnv home("HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv state("XDG_STATE_HOME", ("/" + std::string(260, 'x')).c_str());
  EXPECT_EQ(preferences_file_path(), "veldar.prf");
  EXPECT_EQ(log_file_path(), "veldar.log");
}

}  // namespace
}  // namespace veldar::app
