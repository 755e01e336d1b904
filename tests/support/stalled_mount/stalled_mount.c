// A file system with one file whose open waits, as an open on a network share whose server has
// stopped answering does, until this program is told to let go (SIGUSR1) or ends. The other
// calls (looking the file up, its attributes, the file system's figures) answer at once.
//
//   vk2_stalled_mount MOUNTPOINT
//
// mounts in the foreground; the file is MOUNTPOINT/stalled.mp3. Once let go, opens succeed and
// reads give zeros. Each open that begins to wait writes "open waits" on stdout.
//
// A waiting open that the kernel interrupts (its caller got a signal that kills it, the end of
// its process among them) ends with EINTR, as on a network share mounted to let killed
// programs go: a file system that insists on its answer would keep even a program that has
// ended from being reaped until the server answers.
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

static const char kName[] = "/stalled.mp3";
static const off_t kSize = 65536;
static volatile sig_atomic_t g_letGo = 0;

static void LetGo(int signal) {
  (void)signal;
  g_letGo = 1;
}

static int GetAttributes(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (strcmp(path, kName) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0644;
  st->st_nlink = 1;
  st->st_size = kSize;
  return 0;
}

static int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", NULL, 0, 0);
  fill(buffer, "..", NULL, 0, 0);
  fill(buffer, kName + 1, NULL, 0, 0);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  (void)fi;
  if (strcmp(path, kName) != 0) return -ENOENT;
  // The server that does not answer. The request stays with this thread; the kernel's caller
  // waits until it is answered (or this program ends). Each wait is said, for the tests.
  if (!g_letGo) {
    printf("open waits\n");
    fflush(stdout);
  }
  const struct timespec pause = {0, 20 * 1000 * 1000};
  while (!g_letGo && !fuse_interrupted() &&
         !fuse_session_exited(fuse_get_session(fuse_get_context()->fuse))) {
    nanosleep(&pause, NULL);
  }
  return g_letGo ? 0 : -EINTR;
}

static void* Start(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  // Interrupts reach the waiting open (with SIGUSR2: SIGUSR1 lets go).
  config->intr = 1;
  config->intr_signal = SIGUSR2;
  return NULL;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* fi) {
  (void)path;
  (void)fi;
  if (offset >= kSize) return 0;
  if ((off_t)size > kSize - offset) size = (size_t)(kSize - offset);
  memset(buffer, 0, size);
  return (int)size;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
    return 2;
  }
  struct sigaction letGo;
  memset(&letGo, 0, sizeof letGo);
  letGo.sa_handler = LetGo;
  sigaction(SIGUSR1, &letGo, NULL);
  static const struct fuse_operations operations = {
      .init = Start,
      .getattr = GetAttributes,
      .readdir = ReadFolder,
      .open = Open,
      .read = Read,
  };
  // Foreground, many threads (only the open of the file waits).
  char* args[] = {argv[0], "-f", "-o", "fsname=vk2stalled,default_permissions", argv[1], NULL};
  return fuse_main(5, args, &operations, NULL);
}
