// The built program in data directories that it may not read, or that other users can write:
// a folder it cannot list and a link that someone else planted must end the run before any file
// is made or emptied. Run by root, the program runs as an unprivileged user, since root reads
// every folder and its own links are the user's own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "config/call_sites.h"
#include "platform/fatal.h"
#include "reports/call_sites.h"
#include "testing/child_process.h"
#include "testing/data_dir.h"
#include "testing/diagnostic_line.h"
#include "testing/posix_child_user.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace ndr {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::ChildUser;
using testing::DiagnosticLine;
using testing::Differences;
using testing::DirectoryFiles;
using testing::Files;
using testing::TempDirectory;
using testing::With;

constexpr char kResult[] = "NDR-0003.RCF";
constexpr char kReport[] = "NDR-0003.TXT";
const std::string kResultCode = " 0 \r\n";

Files NetFiles() {
  testing::DataDir data;
  data.Home(2, 250).Net(2, 250).Node(1, testing::Sysop("Alpha")).Node(2, testing::Sysop("Beta"));
  return data.Files();
}

const std::string kList =
    "NET 250 MAILING LIST\r\n" + testing::SysopLine("Alpha") + testing::SysopLine("Beta");

void Must(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void SetMode(const fs::path& path, mode_t mode) {
  Must(chmod(path.c_str(), mode) == 0, "chmod " + path.string());
}

// The owner of `path` itself, a link too.
void SetOwner(const fs::path& path, uid_t uid, gid_t gid) {
  Must(lchown(path.c_str(), uid, gid) == 0, "lchown " + path.string());
}

// A temporary tree that `user` can pass through, with a working directory of its own for the
// program, where a stray relative path would land.
class Tree {
 public:
  explicit Tree(const ChildUser& user) : user_(user), work_(top_.path() / "work") {
    SetMode(top_.path(), 0711);
    fs::create_directory(work_);
    SetOwner(work_, user.uid, user.gid);
  }
  const fs::path& path() const { return top_.path(); }

  ChildResult Run(const fs::path& data_dir, bool as_root = false) const {
    testing::ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    request.arguments = {"RCF"};
    request.environment = {{"NODEDUES", data_dir.string()}};
    request.working_directory = work_.string();
    return as_root ? testing::RunChild(request) : testing::RunChildAs(request, user_);
  }

  // Why the program cannot be run as the user here, or "" when it can.
  std::string WhyNotRunnable() const {
    testing::ChildRequest request;
    request.program = NDR_PROGRAM_PATH;
    request.arguments = {"--version"};
    request.working_directory = work_.string();
    const ChildResult result = testing::RunChildAs(request, user_);
    return result.exit_code == 0 ? std::string()
                                 : "cannot run the program as uid " + std::to_string(user_.uid) +
                                       ": " + result.standard_error;
  }

 private:
  TempDirectory top_;
  ChildUser user_;
  fs::path work_;
};

void ExpectFatal(const ChildResult& result, ErrorCode code, CallSite site,
                 const std::string& diagnostic, const std::string& where) {
  EXPECT_EQ(result.standard_output, FatalReportText(code, site)) << where;
  EXPECT_EQ(result.exit_code, 255) << where;
  EXPECT_EQ(result.signal, 0) << where;
  EXPECT_EQ(result.standard_error, DiagnosticLine(diagnostic)) << where;
}

void ExpectNormalEnd(const ChildResult& result, const std::string& where) {
  EXPECT_EQ(result.standard_output, "") << where;
  EXPECT_EQ(result.exit_code, 0) << where;
  EXPECT_EQ(result.standard_error, "") << where;
}

std::string Small(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A folder with search but no read permission: names in it can be opened, not listed. A name
// that is not there as the program spells it may be there in other letters; the run must not
// make a twin beside it, nor take "could not look" for "not there".
TEST(PosixSharedDirectoryTest, AFolderThatCannotBeListedEndsTheRunAndMakesNothing) {
  const ChildUser user = testing::UnprivilegedUser();
  Tree tree(user);
  if (const std::string why = tree.WhyNotRunnable(); !why.empty()) GTEST_SKIP() << why;
  {
    const fs::path probe = tree.path() / "probe";
    fs::create_directory(probe);
    SetMode(probe, 0311);
    testing::ChildRequest list;
    list.program = "/bin/ls";
    list.arguments = {probe.string()};
    if (fs::exists(list.program) && testing::RunChildAs(list, user).exit_code == 0) {
      GTEST_SKIP() << "uid " << user.uid << " reads folders without read permission";
    }
  }

  struct Case {
    std::string what;
    std::set<std::string> small;  // package files named in small letters
    bool earlier_outputs;         // the outputs of an earlier run, in capitals
    bool below;                   // the package in "data" below the unreadable folder, named "DATA"
    std::optional<CallSite> site;  // where the run ends; none: it runs through
    std::string looked_up;         // the name it could not look up there
  };
  const Case cases[] = {
      {"the net's files in small letters",
       {"N4F1A.IDX", "N4F1A.NOD"},
       false,
       false,
       kSiteMailingListCreateResult,
       kResult},
      {"the net's files in small letters, an earlier run's outputs",
       {"N4F1A.IDX", "N4F1A.NOD"},
       true,
       false,
       kSiteMailingListCreateResult,
       "N4F1A.NOD"},
      {"every file in small letters",
       {"NODEDUES.CFG", "N4F1A.IDX", "N4F1A.NOD"},
       true,
       false,
       kSiteLoadConfigOpen,
       "NODEDUES.CFG"},
      {"the data directory named in other letters", {}, true, true, kSiteLoadConfigOpen, "DATA"},
      {"every name as the program spells it", {}, true, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const fs::path locked = tree.path() / "locked";
    const fs::path data = c.below ? locked / "data" : locked;
    fs::create_directories(data);
    Files files;
    for (const auto& [name, bytes] : NetFiles()) {
      files[c.small.contains(name) ? Small(name) : name] = bytes;
    }
    if (c.earlier_outputs) files = With(With(files, kResult, "old"), kReport, "old list\r\n");
    testing::WriteFiles(data, files);
    for (const fs::path& path : {locked, data}) SetOwner(path, user.uid, user.gid);
    for (const auto& [name, bytes] : files) SetOwner(data / name, user.uid, user.gid);
    SetMode(locked, 0311);

    const ChildResult result = tree.Run(c.below ? locked / "DATA" : data);
    SetMode(locked, 0755);
    const Files left = DirectoryFiles(data);
    if (c.site.has_value()) {
      ExpectFatal(
          result, ErrorCode::kPermissionDenied, *c.site,
          "cannot look up " + c.looked_up + " in " + locked.string() + ": Permission denied",
          c.what);
      EXPECT_EQ(Differences(files, left), "") << c.what;
      if (c.below) {
        EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1)
            << c.what << ": something was made beside the data directory";
      }
    } else {
      ExpectNormalEnd(result, c.what);
      EXPECT_EQ(Differences(With(With(files, kResult, kResultCode), kReport, kList), left), "")
          << c.what;
    }
    fs::remove_all(locked);
  }
}

// How the program names the owner of a link: the user name, else the number.
std::string OwnerText(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? std::string(entry->pw_name) : "uid " + std::to_string(uid);
}

// Another member of a folder that a group shares makes an output a symbolic link to a file of
// the user's that they may not touch. The link is followed only where the kernel's
// protected_symlinks rule would follow it, in every folder that others can write: the runner
// owns it, or the folder's owner does, or nobody but the folder's owner can write there.
TEST(PosixSharedDirectoryTest, AnOutputLinkThatAnotherUserPlantedIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
  const ChildUser user = testing::UnprivilegedUser();
  // Two more users: the folder's owner, and a member who owns no folder. Neither needs a name.
  const uid_t folder_owner = user.uid - 1;
  const uid_t member = user.uid - 2;
  Tree tree(user);
  if (const std::string why = tree.WhyNotRunnable(); !why.empty()) GTEST_SKIP() << why;
  const fs::path home = tree.path() / "home";
  fs::create_directory(home);
  SetOwner(home, user.uid, user.gid);
  SetMode(home, 0700);

  struct Case {
    std::string what;
    mode_t folder_mode;  // the folder is the folder owner's, in the user's group
    std::string link;    // the output that is the link
    uid_t link_owner;
    bool as_root = false;  // the program run by root, not by the user
    bool refused = true;
  };
  const Case cases[] = {
      {"a member's list link in a group's folder", 02775, kReport, member},
      {"a member's result link in a group's folder", 02775, kResult, member},
      {"root's link in a group's folder", 02775, kReport, 0},
      {"the user's own link in a group's folder", 02775, kReport, user.uid, false, false},
      {"the folder owner's link in a group's folder", 02775, kReport, folder_owner, false, false},
      {"a member's link in a sticky world-writable folder", 01777, kReport, member},
      {"the folder owner's link in a sticky world-writable folder", 01777, kReport, folder_owner,
       false, false},
      {"a member's link in a sticky group-writable folder", 01775, kReport, member},
      {"a member's link in a folder that only its owner writes", 0755, kReport, member, false,
       false},
      {"the user's link in a group's folder, run by root", 02775, kReport, user.uid, true},
  };
  for (const Case& c : cases) {
    const fs::path secret = home / "secret";
    testing::WriteFileBytes(secret, "the user's own\n");
    SetOwner(secret, user.uid, user.gid);
    SetMode(secret, 0600);
    const fs::path shared = tree.path() / "shared";
    fs::create_directory(shared);
    Files files = NetFiles();
    // The other output is an earlier run's, the user's: a folder that only its owner writes
    // takes no new file from the user.
    const std::string other = c.link == kReport ? kResult : kReport;
    files = With(files, other, "old");
    testing::WriteFiles(shared, files);
    for (const auto& [name, bytes] : files) SetOwner(shared / name, folder_owner, user.gid);
    SetOwner(shared / other, user.uid, user.gid);
    fs::create_symlink(secret, shared / c.link);
    SetOwner(shared / c.link, c.link_owner, user.gid);
    SetOwner(shared, folder_owner, user.gid);
    SetMode(shared, c.folder_mode);

    const ChildResult result = tree.Run(shared, c.as_root);
    const Files left = DirectoryFiles(shared);
    const std::string secret_left = testing::ReadFileBytes(secret).value_or("");
    if (c.refused) {
      ExpectFatal(result, ErrorCode::kPermissionDenied,
                  c.link == kResult ? kSiteMailingListCreateResult : kSiteMailingListCreateReport,
                  "cannot create " + (shared / c.link).string() +
                      ": it is a symbolic link owned by " + OwnerText(c.link_owner) +
                      ", in a directory that others can write",
                  c.what);
      EXPECT_EQ(secret_left, "the user's own\n") << c.what;
      // The link reads as the file it names.
      const Files want = With(files, c.link, secret_left);
      EXPECT_EQ(Differences(c.link == kReport ? With(want, kResult, kResultCode) : want, left), "")
          << c.what;
    } else {
      ExpectNormalEnd(result, c.what);
      EXPECT_EQ(secret_left, c.link == kReport ? kList : kResultCode) << c.what;
    }
    fs::remove_all(shared);
  }
}

}  // namespace
}  // namespace ndr
