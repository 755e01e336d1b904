#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/environment.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace vk2 {
namespace {

// Points HOME and the XDG variables at a temporary folder and restores them afterwards.
class UserFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEnv("HOME", home()); }
  std::string home() const { return tmp_ / "home"; }

  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  test::ScopedEnvironment environment_{"HOME",           "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                       "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
  test::TempFolder tmp_;
};

TEST_F(UserFoldersTest, FoldersComeFromTheVariablesOrHome) {
  struct Case {
    UserFolder which;
    const char* variable;
    const char* value;  // relative to the temporary folder; null: unset; "rel:" kept relative
    const char* expected;
  };
  for (const Case& c : {
           Case{UserFolder::kConfig, "XDG_CONFIG_HOME", "cfg", "cfg/velkora2"},
           Case{UserFolder::kConfig, "XDG_CONFIG_HOME", nullptr, "home/.config/velkora2"},
           Case{UserFolder::kConfig, "XDG_CONFIG_HOME", "rel:cfg", "home/.config/velkora2"},
           Case{UserFolder::kState, "XDG_STATE_HOME", "st", "st/velkora2"},
           Case{UserFolder::kState, "XDG_STATE_HOME", nullptr, "home/.local/state/velkora2"},
           Case{UserFolder::kCache, "XDG_CACHE_HOME", "ca", "ca/velkora2"},
           Case{UserFolder::kCache, "XDG_CACHE_HOME", nullptr, "home/.cache/velkora2"},
           Case{UserFolder::kRuntime, "XDG_RUNTIME_DIR", "run", "run/velkora2"},
       }) {
    if (!c.value) {
      UnsetEnv(c.variable);
    } else if (std::string(c.value).starts_with("rel:")) {
      SetEnv(c.variable, c.value + 4);
    } else {
      SetEnv(c.variable, tmp_ / c.value);
    }
    std::error_code ec;
    const std::string path = UserFolderPath(c.which, &ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(path, tmp_ / c.expected);
    EXPECT_EQ(ModeOf(path), 0700u) << path;
    UnsetEnv(c.variable);
  }
  EXPECT_EQ(ModeOf(home() + "/.local"), 0700u) << "missing parents are private too";
}

TEST_F(UserFoldersTest, ExistingFoldersKeepTheirMode) {
  SetEnv("XDG_CONFIG_HOME", tmp_ / "cfg");
  ASSERT_EQ(mkdir((tmp_ / "cfg").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((tmp_ / "cfg/velkora2").c_str(), 0755), 0);
  chmod((tmp_ / "cfg/velkora2").c_str(), 0755);
  EXPECT_EQ(UserFolderPath(UserFolder::kConfig), tmp_ / "cfg/velkora2");
  EXPECT_EQ(ModeOf(tmp_ / "cfg/velkora2"), 0755u);
}

TEST_F(UserFoldersTest, RuntimeFolderIsMadePrivate) {
  SetEnv("XDG_RUNTIME_DIR", tmp_ / "run");
  ASSERT_EQ(mkdir((tmp_ / "run").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((tmp_ / "run/velkora2").c_str(), 0755), 0);
  EXPECT_EQ(UserFolderPath(UserFolder::kRuntime), tmp_ / "run/velkora2");
  EXPECT_EQ(ModeOf(tmp_ / "run/velkora2"), 0700u);
}

TEST_F(UserFoldersTest, RuntimeFallsBackToAPrivateFolderInTmp) {
  UnsetEnv("TMPDIR");
  std::error_code ec;
  const std::string path = UserFolderPath(UserFolder::kRuntime, &ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string base = "/tmp/velkora2-runtime-" + std::to_string(geteuid());
  EXPECT_EQ(path, base + "/velkora2");
  EXPECT_EQ(ModeOf(base), 0700u);
  EXPECT_EQ(ModeOf(path), 0700u);
}

TEST_F(UserFoldersTest, UnusableFoldersGiveAnError) {
  std::ofstream(tmp_ / "file") << "x";
  SetEnv("XDG_CACHE_HOME", tmp_ / "file");
  std::error_code ec;
  EXPECT_EQ(UserFolderPath(UserFolder::kCache, &ec), "");
  EXPECT_TRUE(ec);
  EXPECT_TRUE(MakeFolders(""));
  EXPECT_TRUE(MakeFolders(tmp_ / "file/below"));
}

TEST_F(UserFoldersTest, PrivateFolderRefusesWhatIsNotOurOwnDirectory) {
  std::ofstream(tmp_ / "file") << "x";
  ASSERT_EQ(mkdir((tmp_ / "real").c_str(), 0755), 0);
  ASSERT_EQ(symlink((tmp_ / "real").c_str(), (tmp_ / "link").c_str()), 0);
  EXPECT_EQ(MakePrivateFolder(tmp_ / "file"), std::errc::not_a_directory);
  EXPECT_EQ(MakePrivateFolder(tmp_ / "link"), std::errc::not_a_directory);
  EXPECT_EQ(ModeOf(tmp_ / "real"), 0755u) << "a link is not followed";
  EXPECT_FALSE(MakePrivateFolder(tmp_ / "real"));
  EXPECT_EQ(ModeOf(tmp_ / "real"), 0700u);
  // Our own, but others could have put things in it: refused, and left as it is.
  ASSERT_EQ(mkdir((tmp_ / "open").c_str(), 0700), 0);
  ASSERT_EQ(chmod((tmp_ / "open").c_str(), 0777), 0);
  EXPECT_EQ(MakePrivateFolder(tmp_ / "open"), std::errc::permission_denied);
  EXPECT_EQ(ModeOf(tmp_ / "open"), 0777u);
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir((tmp_ / "theirs").c_str(), 0700), 0);
    ASSERT_EQ(chown((tmp_ / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(MakePrivateFolder(tmp_ / "theirs"), std::errc::operation_not_permitted);
  }
}

// Another local user can make the runtime folder's name first, or it can lie on a path others
// can change: each such folder is passed over with a note, for the next one down the list, and
// left as it is. Giving a folder to another user needs root (CI runs as root).
TEST_F(UserFoldersTest, ARuntimeFolderOthersCanTakeIsPassedOverForOneNoOneElseCan) {
  ASSERT_EQ(geteuid(), 0u) << "this test gives folders to another user and needs root";
  const std::string uid = std::to_string(geteuid());
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  struct Case {
    const char* what;
    const char* taken[2];  // made below the temporary folder, owned by uid 65534
    const char* open;      // made below the temporary folder, ours but mode 0777
    const char* expected;  // relative to the temporary folder
    const char* note;      // the reason noted for the first folder passed over
  };
  const std::string tmpBase = "t/velkora2-runtime-" + uid;
  const std::string cacheBase = std::string("cache/velkora2-runtime-") + host;
  const Case cases[] = {
      {"nothing taken", {}, nullptr, "run/velkora2", nullptr},
      {"the folder in the runtime base is another user's",
       {"run/velkora2"},
       nullptr,
       "-tmp-/velkora2",
       "-root-/run/velkora2 belongs to another user"},
      {"the runtime base can be changed by others",
       {},
       "run",
       "-tmp-/velkora2",
       "the folder -root-/run is writable by every user"},
      {"the folder is ours but open to others",
       {},
       "run/velkora2",
       "-tmp-/velkora2",
       "-root-/run/velkora2 can be written by other users"},
      {"the folder named with the uid is taken as well",
       {"run/velkora2", "-tmp-"},
       nullptr,
       "-cache-/velkora2",
       "-root-/run/velkora2 belongs to another user"},
  };
  auto expand = [&](std::string text, const std::string& root = "") {
    for (auto [from, to] : {std::pair<std::string, std::string>{"-tmp-", tmpBase},
                            {"-cache-", cacheBase},
                            {"-root-", root}}) {
      for (size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    }
    return text;
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case in a world of its own.
    const std::string root = tmp_ / std::to_string(++round);
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    for (const char* sub : {"run", "t", "cache"})
      ASSERT_EQ(mkdir((root + "/" + sub).c_str(), 0700), 0);
    SetEnv("XDG_RUNTIME_DIR", root + "/run");
    SetEnv("TMPDIR", root + "/t");
    SetEnv("XDG_CACHE_HOME", root + "/cache");
    for (const char* taken : c.taken) {
      if (!taken) continue;
      const std::string path = root + "/" + expand(taken);
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    if (c.open) {
      const std::string path = root + "/" + c.open;
      mkdir(path.c_str(), 0700);
      ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    }
    testing::internal::CaptureStderr();
    std::error_code ec;
    const std::string path = UserFolderPath(UserFolder::kRuntime, &ec);
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(path, root + "/" + expand(c.expected));
    EXPECT_EQ(ModeOf(path), 0700u);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    if (!c.note) {
      EXPECT_EQ(notes, "");
      continue;
    }
    const std::string reason = expand(c.note, root);
    EXPECT_NE(notes.find("velkora2: the runtime folder " + root +
                         "/run/velkora2 is not used: " + reason + "\n"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("velkora2: using the runtime folder " + path + " instead\n"),
              std::string::npos)
        << notes;
    // The same answer again, without saying it twice.
    testing::internal::CaptureStderr();
    EXPECT_EQ(UserFolderPath(UserFolder::kRuntime), path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (c.open) {
      EXPECT_EQ(ModeOf(root + "/" + c.open), 0777u) << "left as it was";
    }
  }
}

// The configuration, state and cache folders hold what another user must neither read nor
// plant (settings, the interface in use, the log): one that is not the user's own, after its
// links, on a path no other user can change, is not used at all, with a note that says why and
// what the player goes without. A link to a folder of the user's own is followed.
TEST_F(UserFoldersTest, AConfigStateOrCacheFolderOthersOwnOrCanChangeIsNotUsed) {
  ASSERT_EQ(geteuid(), 0u) << "this test gives folders to another user and needs root";
  struct Case {
    const char* what;
    const char* setUp;  // what lies at "base/velkora2"
    const char* note;   // the reason noted, "-root-" for the case's folder; null: used
  };
  const Case cases[] = {
      {"a link to another user's open folder", "link-theirs",
       "the folder -root-/theirs belongs to another user (uid 65534)"},
      {"another user's folder", "theirs-here",
       "the folder -root-/base/velkora2 belongs to another user (uid 65534)"},
      {"our own folder, open to every user", "open",
       "the folder -root-/base/velkora2 is writable by every user"},
      {"a base every user can change", "open-base",
       "the folder -root-/base is writable by every user"},
      {"a link to a private folder of our own", "link-ours", nullptr},
  };
  struct Kind {
    UserFolder which;
    const char* variable;
    const char* name;
    const char* without;
  };
  const Kind kinds[] = {
      {UserFolder::kConfig, "XDG_CONFIG_HOME", "configuration",
       "settings, registrations and interfaces are kept for this run only"},
      {UserFolder::kState, "XDG_STATE_HOME", "state", "the console log is not kept"},
      {UserFolder::kCache, "XDG_CACHE_HOME", "cache", "streams are not cached on disk"},
  };
  int round = 0;
  for (const Kind& k : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ": " + c.what);
      const std::string root = tmp_ / std::to_string(++round);
      const std::string base = root + "/base";
      const std::string folder = base + "/velkora2";
      ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
      ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
      const std::string setUp = c.setUp;
      if (setUp == "link-theirs" || setUp == "link-ours") {
        const std::string target = root + (setUp == "link-theirs" ? "/theirs" : "/ours");
        ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        if (setUp == "link-theirs") {
          ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
          ASSERT_EQ(chmod(target.c_str(), 0777), 0);
        }
        ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
      } else if (setUp == "theirs-here") {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
      } else if (setUp == "open") {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
      } else if (setUp == "open-base") {
        ASSERT_EQ(chmod(base.c_str(), 0777), 0);
      }
      SetEnv(k.variable, base);
      testing::internal::CaptureStderr();
      std::error_code ec;
      const std::string path = UserFolderPath(k.which, &ec);
      const std::string notes = testing::internal::GetCapturedStderr();
      if (!c.note) {
        EXPECT_FALSE(ec) << ec.message();
        EXPECT_EQ(path, folder);
        EXPECT_EQ(notes, "");
        continue;
      }
      EXPECT_TRUE(ec);
      EXPECT_EQ(path, "");
      if (setUp == "open-base") {
        struct stat made {};
        EXPECT_NE(::lstat(folder.c_str(), &made), 0) << "nothing made where others can write";
      }
      std::string reason = c.note;
      reason.replace(reason.find("-root-"), 6, root);
      const std::string note = std::string("the ") + k.name + " folder " + folder +
                               " is not used: " + reason + "; " + k.without;
      EXPECT_EQ(notes, "velkora2: " + note + "\n");
      const std::vector<std::string> said = UserFolderNotes();
      EXPECT_NE(std::find(said.begin(), said.end(), note), said.end()) << "kept for the console";
      // Asked again, the same answer without a second note.
      testing::internal::CaptureStderr();
      EXPECT_EQ(UserFolderPath(k.which), "");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
  }
}

// A folder that is there but not the user's own is told apart from one that cannot be had (what
// it would hold is then kept in memory for the run), and a quiet lookup says nothing: the note
// is said, once, by the lookup that says it.
TEST_F(UserFoldersTest, AQuietLookupSaysNothingAndTellsAFolderNotOursFromNone) {
  const std::string open = tmp_ / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  std::ofstream(tmp_ / "file") << "in the way";
  struct Case {
    const char* base;
    bool notOurs;
  } cases[] = {{"open", true}, {"file", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    SetEnv("XDG_CONFIG_HOME", tmp_ / c.base);
    testing::internal::CaptureStderr();
    const UserFolderLookup quiet = LookUpUserFolder(UserFolder::kConfig, FolderNote::kQuiet);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(quiet.path, "");
    EXPECT_TRUE(quiet.error);
    EXPECT_EQ(quiet.notTheUsersOwn, c.notOurs);
    EXPECT_EQ(quiet.newNote, "");
    testing::internal::CaptureStderr();
    const UserFolderLookup said = LookUpUserFolder(UserFolder::kConfig);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.notTheUsersOwn, c.notOurs);
    ASSERT_FALSE(said.newNote.empty());
    EXPECT_EQ(out, "velkora2: " + said.newNote + "\n");
    EXPECT_EQ(LookUpUserFolder(UserFolder::kConfig).newNote, "") << "said once";
  }
}

TEST_F(UserFoldersTest, WhenEveryRuntimeFolderIsTakenThereIsNone) {
  ASSERT_EQ(geteuid(), 0u) << "this test gives folders to another user and needs root";
  for (const char* sub : {"run", "t", "cache"})
    ASSERT_EQ(mkdir((tmp_ / sub).c_str(), 0700), 0);
  SetEnv("XDG_RUNTIME_DIR", tmp_ / "run");
  SetEnv("TMPDIR", tmp_ / "t");
  SetEnv("XDG_CACHE_HOME", tmp_ / "cache");
  // Plain files where the folders would be, each in its own way unusable.
  std::ofstream(tmp_ / "run/velkora2") << "x";
  ASSERT_EQ(mkdir((tmp_ / "t/velkora2-runtime-0").c_str(), 0700), 0);
  ASSERT_EQ(chown((tmp_ / "t/velkora2-runtime-0").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((tmp_ / "cache").c_str(), 0777), 0);
  testing::internal::CaptureStderr();
  std::error_code ec;
  EXPECT_EQ(UserFolderPath(UserFolder::kRuntime, &ec), "");
  const std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ec);
  EXPECT_NE(notes.find(tmp_ / "run/velkora2 is not a folder"), std::string::npos) << notes;
  EXPECT_NE(notes.find(tmp_ / "t/velkora2-runtime-0 belongs to another user"), std::string::npos)
      << notes;
  EXPECT_NE(notes.find("the folder " + tmp_.Path() + "/cache is writable by every user"),
            std::string::npos)
      << notes;
  EXPECT_EQ(notes.find("using the runtime folder"), std::string::npos) << notes;
}

}  // namespace
}  // namespace vk2
