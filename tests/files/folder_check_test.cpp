/*
 * Checks how a folder is matched to its mount and judged for record locks, then whether such locks
 * work in a real folder. The first test feeds a fixed mount table to MountOf and hands the result
 * to JudgeMount, so the mounts of the machine running it play no part. The second works in a
 * temporary folder, first with TryLockBetweenProcesses alone and then with CheckFolder, which
 * returns a code and reports through two strings.
 */
#include "files/folder_check.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/process.h"

namespace parvelt {
namespace {

// Lines in the form proc(5) gives for /proc/PID/mountinfo: mount id, parent id, major:minor,
// root, mount point, mount options, optional fields, "-", type, source, super options.
constexpr const char* kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "30 22 0:25 / /tmp rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=8g\n"
    "40 22 0:41 / /srv/v4 rw,relatime shared:9 - nfs4 filer:/labels "
    "rw,vers=4.2,rsize=1048576,hard,proto=tcp,timeo=600,sec=sys,local_lock=none\n"
    "41 22 0:42 / /srv/v4local rw,relatime - nfs4 filer:/labels rw,vers=4.1,hard,local_lock=posix\n"
    "42 22 0:43 / /srv/v3 rw,relatime - nfs filer:/labels rw,vers=3,hard,proto=tcp,mountproto=udp\n"
    "43 22 0:44 / /srv/v3nolock rw,relatime - nfs filer:/labels rw,vers=3,hard,nolock\n"
    "44 22 0:45 / /srv/v3soft rw,relatime - nfs filer:/labels rw,vers=3,soft,proto=tcp\n"
    "45 22 0:46 / /srv/smb rw,relatime - cifs //filer/labels rw,vers=3.1.1,cache=strict\n"
    "46 22 0:47 / /srv/smbnobrl rw,relatime - cifs //filer/labels rw,vers=3.0,nobrl\n"
    "47 22 0:48 / /srv/ssh rw,nosuid - fuse.sshfs filer:/labels rw,user_id=0\n"
    "48 22 0:49 / /srv/with\\040blank rw - nfs4 filer:/x rw,vers=4.2,hard\n"
    "49 40 0:50 / /srv/v4/inner rw - nfs4 other:/inner rw,vers=4.0,hard,local_lock=all\n";

// The deepest mount that contains the folder must win, compared by whole path components.
// /srv/v4/inner lies under /, /srv/v4 and its own mount and gets the last; /srv/v4inner only
// shares letters with /srv/v4 and falls back to /.
TEST(FolderCheck, TheMountOfAFolderAndWhatItMeansForSeveralMachines) {
  struct Case {
    const char* path;
    const char* point;
    const char* type;
    bool safe;
    const char* said;  // a phrase of the reason
  };
  // NFS and SMB appear both with options that pass and with options that fail: /srv/v3 and
  // /srv/v3soft differ in hard against soft. The path with a blank matches only if \040 in the
  // table is decoded.
  const Case kCases[] = {
      {"/home/desk", "/", "ext4", true, "a file system of this machine"},
      {"/tmp/labels", "/tmp", "tmpfs", true, "a file system of this machine"},
      {"/srv/v4", "/srv/v4", "nfs4", true, "passes record locks to the server"},
      {"/srv/v4/labels/2027", "/srv/v4", "nfs4", true, "mounted hard"},
      {"/srv/v4local/x", "/srv/v4local", "nfs4", false, "local_lock=posix or all"},
      {"/srv/v3", "/srv/v3", "nfs", true, "passes record locks"},
      {"/srv/v3nolock", "/srv/v3nolock", "nfs", false, "(nolock)"},
      {"/srv/v3soft", "/srv/v3soft", "nfs", false, "mount with hard"},
      {"/srv/smb", "/srv/smb", "cifs", true, "SMB mount that passes record locks"},
      {"/srv/smbnobrl", "/srv/smbnobrl", "cifs", false, "(nobrl)"},
      {"/srv/ssh", "/srv/ssh", "fuse.sshfs", false, "not known to pass record locks"},
      {"/srv/with blank/d", "/srv/with blank", "nfs4", true, "passes record locks"},
      {"/srv/v4/inner", "/srv/v4/inner", "nfs4", false, "local_lock"},
      {"/srv/v4inner", "/", "ext4", true, "this machine"},  // a name that only begins like one
  };
  for (const Case& c : kCases) {
    const MountFacts mount = MountOf(kMountinfo, c.path);
    EXPECT_EQ(mount.point, c.point) << c.path;
    EXPECT_EQ(mount.type, c.type) << c.path;
    const MountVerdict verdict = JudgeMount(mount);
    EXPECT_EQ(verdict.safe, c.safe) << c.path << ": " << verdict.reason;
    // The reason is checked apart from the verdict, so a mount refused on the wrong grounds still
    // fails.
    EXPECT_NE(verdict.reason.find(c.said), std::string::npos) << c.path << ": " << verdict.reason;
  }
  EXPECT_EQ(MountOf(kMountinfo, "/srv/v3").source, "filer:/labels");
  // The mount's own options and the super options after the "-" are joined by a comma, which is
  // why rw appears twice.
  EXPECT_EQ(MountOf(kMountinfo, "/srv/v3nolock").options, "rw,relatime,rw,vers=3,hard,nolock");
}

// Two processes on one file of a real folder: the second is stopped, and the file is gone again.
TEST(FolderCheck, ALockHeldByOneProcessStopsAnother) {
  test::TempDir dir;
  // An empty text means that the second process was stopped; otherwise the text is shown by the
  // failed check.
  EXPECT_EQ(TryLockBetweenProcesses(dir.path()), "");
  DIR* listing = opendir(dir.path().c_str());
  ASSERT_NE(listing, nullptr);
  int entries = 0;
  while (readdir(listing) != nullptr) ++entries;
  closedir(listing);
  // An empty folder still lists two entries, "." and "..".
  EXPECT_EQ(entries, 2) << "the lock's file was left in the folder";
  std::string out, err;
  EXPECT_EQ(CheckFolder(dir.path(), out, err), 0) << out << err;
  EXPECT_NE(out.find("lock test: a lock taken by one process here stopped another\n"),
            std::string::npos)
      << out;
  // A folder that cannot be reached gives 2, with the system's reason in err.
  EXPECT_EQ(CheckFolder(dir.Path("missing"), out, err), 2);
  EXPECT_NE(err.find("missing: No such file or directory"), std::string::npos) << err;
}

}  // namespace
}  // namespace parvelt
