// Archives: zip files, folders and in-memory members answer alike and never reach outside.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "interfaces/runtime/prefs_dialog_registry.h"
#include "interfaces/runtime/resource_file.h"
#include "oru/services/resources/archive_backend.h"
#include "oru/services/resources/member_names.h"
#include "tests/oru/sandbox.h"
#include "tests/support/peak_memory.h"

namespace vk2::test {
namespace {

using Members = std::map<std::string, std::string>;

// Shared package used by several tests: a root document, a small binary member holding nul bytes
// (built with an explicit length of 7 so they are kept), and a 100000-byte member two folders
// deep, so lookups cross nested paths.
const Members kPackage = {
    {"index.mml", "<mml/>"},
    {"images/Button.png", std::string("\x89PNG\0\1\2", 7)},
    {"images/deep/x.txt", std::string(100000, 'x')},
};

// Writes `members` into a new zip at `path`, replacing any file there, each member compressed with
// `method`; false on any libzip failure. Buffers are registered without copying (freep 0) and
// libzip reads them when the archive is written at zip_close, so `members` must stay alive until
// then.
bool MakeZip(const std::string& path, const Members& members, int32_t method = ZIP_CM_DEFAULT) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  for (const auto& [name, data] : members) {
    zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
    const zip_int64_t index = source ? zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0 ||
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), method, 0) != 0) {
      // After a failed add the source still belongs to the caller and is freed here; once added,
      // the archive owns it and zip_discard releases it with everything else.
      if (index < 0) zip_source_free(source);
      zip_discard(z);
      return false;
    }
  }
  // Nothing reaches the disk until zip_close; a nonzero result means the file was not written.
  return zip_close(z) == 0;
}

// Reads a whole member through OpenResource. A failed open yields the code in angle brackets, e.g.
// a result of -7 gives "<-7>", so comparing two archives' answers also compares their error codes;
// the raw code goes to `result` when asked for.
std::string Read(MResourceFile* archive, const char* name, int32_t* result = nullptr) {
  MResourceStream* stream = nullptr;
  int32_t r = archive->OpenResource(name, &stream);
  if (result) *result = r;
  if (r != 0) return std::string("<").append(std::to_string(r)).append(">");
  // Sizes the buffer from the stream and expects one Read to fill it and a further Read to give 0
  // bytes, which shows the stream ends exactly at Size().
  std::string data(stream->Size(), '\0');
  int64_t n = stream->Read(data.data(), data.size());
  EXPECT_EQ(n, static_cast<int64_t>(data.size()));
  EXPECT_EQ(stream->Read(data.data(), 1), 0);
  // Drops the reference OpenResource handed out through the raw pointer.
  stream->Release();
  return data;
}

// Asks for index 0, 1, 2, ... until GetMemberName returns nonzero, so the listing stops at the
// first index it cannot answer.
std::vector<std::string> Names(MResourceFile* archive) {
  std::vector<std::string> names;
  NarrowString name;
  for (uint32_t i = 0; archive->GetMemberName(i, &name) == 0; ++i)
    names.push_back(name.c_str());
  return names;
}

class ResourceFileTest : public ::testing::Test {
 protected:
  // Every test here needs the runtime bound; stop before creating runtime objects if it is not.
  void SetUp() override { ASSERT_TRUE(session_.Bound()); }
  RefPtr<MResourceFile> NewArchive() {
    return CreateRuntimeObject<MResourceFile>(kServiceClass, kIID_MResourceFile);
  }
  // Declared before session_, so the sandbox exists before the runtime loads and is destroyed only
  // after it unloads.
  Sandbox sandbox_;
  RuntimeSession session_;
};

TEST_F(ResourceFileTest, ZipAndFolderWithTheSameContentAnswerTheSame) {
  std::string zipPath = sandbox_.Root() + "/package.zip";
  ASSERT_TRUE(MakeZip(zipPath, kPackage));
  // The folder copy needs its nested directories first; the files then get the same relative names
  // the zip holds.
  sandbox_.MakeFolder("package/images/deep");
  for (const auto& [name, data] : kPackage)
    sandbox_.WriteFile("package/" + name, data);

  auto zip = NewArchive();
  auto folder = NewArchive();
  ASSERT_TRUE(zip->OpenFile(WideFromNarrow(zipPath.c_str()).c_str()));
  ASSERT_TRUE(folder->OpenFile(WideFromNarrow((sandbox_.Root() + "/package").c_str()).c_str()));
  std::vector<std::string> zipNames = Names(zip.Get());
  std::vector<std::string> folderNames = Names(folder.Get());
  // The zip listing is sorted before comparing so its member order does not matter; the folder
  // listing is compared as returned.
  std::sort(zipNames.begin(), zipNames.end());
  EXPECT_EQ(zipNames, folderNames);
  // Backslashes, other letter case, "." and doubled slashes must all reach the same member in both
  // archives, and a missing name or a directory name must get the same answer from both.
  const char* const lookups[] = {"index.mml",          "images/Button.png",
                                 "IMAGES\\button.PNG", "./images//deep/x.txt",
                                 "missing.png",        "images"};
  for (const char* name : lookups) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Read(zip.Get(), name), Read(folder.Get(), name));
  }
  int32_t r = 0;
  Read(zip.Get(), "missing.png", &r);
  // Beyond agreeing, a missing member must report kErrResourceNotFound, and a hit must give real
  // contents rather than two equal error strings.
  EXPECT_EQ(r, kErrResourceNotFound);
  EXPECT_EQ(Read(zip.Get(), "index.mml"), "<mml/>");
}

TEST_F(ResourceFileTest, NamesLeavingTheArchiveAreRefused) {
  std::string zipPath = sandbox_.Root() + "/evil.zip";
  // The first four names would each leave the archive: a parent step, an absolute path, a ".."
  // that climbs past the start, and a drive letter; only fine.txt stays inside.
  ASSERT_TRUE(MakeZip(zipPath, {{"../outside.txt", "escaped"},
                                {"/etc/absolute.txt", "absolute"},
                                {"a/../../up.txt", "up"},
                                {"C:\\drive.txt", "drive"},
                                {"fine.txt", "fine"}}));
  auto zip = NewArchive();
  ASSERT_TRUE(zip->OpenFile(WideFromNarrow(zipPath.c_str()).c_str()));
  // Unsafe members are dropped from the listing, not only refused on open.
  EXPECT_EQ(Names(zip.Get()), std::vector<std::string>{"fine.txt"});
  // The extra "..\\outside.txt" checks that a backslash spelling is refused too; any negative
  // result will do here.
  for (const char* name : {"../outside.txt", "/etc/absolute.txt", "a/../../up.txt", "C:\\drive.txt",
                           "..\\outside.txt"}) {
    int32_t r = 0;
    Read(zip.Get(), name, &r);
    EXPECT_LT(r, 0) << name;
  }
  // Opening and reading must not have written anything beside the archive.
  EXPECT_FALSE(FileExists(sandbox_.Root() + "/outside.txt"));

  // A folder: neither ".." nor a link may lead out of it.
  sandbox_.MakeFolder("pack");
  sandbox_.WriteFile("secret.txt", "secret");
  // A link inside the folder that points at a file outside it.
  ASSERT_EQ(::symlink((sandbox_.Root() + "/secret.txt").c_str(),
                      (sandbox_.Root() + "/pack/link.txt").c_str()),
            0);
  auto folder = NewArchive();
  ASSERT_TRUE(folder->OpenFile(WideFromNarrow((sandbox_.Root() + "/pack").c_str()).c_str()));
  int32_t r = 0;
  Read(folder.Get(), "../secret.txt", &r);
  EXPECT_LT(r, 0);
  Read(folder.Get(), "link.txt", &r);
  // The link is treated as absent rather than followed, so the outside file's contents never come
  // back.
  EXPECT_EQ(r, kErrResourceNotFound);
}

TEST_F(ResourceFileTest, ArchivesFromMemory) {
  std::string zipPath = sandbox_.Root() + "/m.zip";
  ASSERT_TRUE(MakeZip(zipPath, kPackage));
  std::string bytes = ReadTextFile(zipPath);
  auto archive = NewArchive();
  ASSERT_TRUE(archive->OpenMemory(bytes.data(), bytes.size(), true));
  bytes.assign(bytes.size(), '\0');  // copied: the caller's buffer may change
  EXPECT_EQ(Read(archive.Get(), "index.mml"), "<mml/>");
  // Nine bytes that are not a zip: the open fails, and the archive opened before must still
  // answer.
  EXPECT_FALSE(archive->OpenMemory("not a zip", 9, true));
  EXPECT_EQ(Read(archive.Get(), "index.mml"), "<mml/>") << "a failed open keeps the archive";
  // After Close the same name is not found, so no contents outlive the close.
  ASSERT_EQ(archive->Close(), 0);
  int32_t r = 0;
  Read(archive.Get(), "index.mml", &r);
  EXPECT_EQ(r, kErrResourceNotFound);
  EXPECT_FALSE(archive->OpenFile(u"/nonexistent.zip"));
}

// The index the console's next entry gets.
uint32_t NextConsoleIndex(MConsole* console) {
  // GetNewest reports the newest entry's index, and the next entry gets one more: newest 41 gives
  // 42. When GetNewest fails, 0 comes back, so a walk from there covers the whole console.
  uint32_t newest = 0, count = 0;
  return console->GetNewest(&newest, &count) == 0 ? newest + 1 : 0;
}

// Console entries from index `from` on, joined.
std::string ConsoleSince(MConsole* console, uint32_t from) {
  std::string text;
  // The bound is re-read on every turn, so entries added during the walk are taken too; entries
  // GetEntry cannot return are skipped.
  for (uint32_t index = from; index < NextConsoleIndex(console); ++index) {
    TString entry;
    if (console->GetEntry(&entry, index, nullptr) == 0) text += Utf8(entry).c_str();
  }
  return text;
}

TEST_F(ResourceFileTest, APackageHandsOutAtMostItsBudgetWithOneMessage) {
  // Two members of 130 MiB of zeros each, a few hundred kilobytes as a zip (a sparse file in a
  // folder): each read in full before. Now the members stop at the package's 256 MiB, each
  // member counted once, and the console says so once, naming the package and the limit.
  constexpr uint64_t kMember = 130u << 20;
  constexpr int kMembers = 2;
  // Opens a member: its size, or the negative result.
  const auto open = [](MResourceFile* archive, const std::string& name) -> int64_t {
    RefPtr<MResourceStream> stream;
    const int32_t r = archive->OpenResource(name.c_str(), stream.Put());
    // Folds a failure and a size into one int64, so both kinds of answer fit one vector; the
    // stream is released when it leaves scope.
    return r != 0 ? r : static_cast<int64_t>(stream->Size());
  };
  const auto memberName = [](int i) { return "images/big" + std::to_string(i) + ".png"; };
  {
    // One buffer of zeros behind every member.
    const std::string zeros(kMember, '\0');
    int error = 0;
    zip_t* z =
        zip_open((sandbox_.Root() + "/zeros.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(z);
    // The loop runs one turn past kMembers; on that last turn `index` is true and index.mml is
    // added from a 6-byte literal instead of the zeros.
    for (int i = 0; i <= kMembers; ++i) {
      const bool index = i == kMembers;
      zip_source_t* source =
          zip_source_buffer(z, index ? "<mml/>" : zeros.data(), index ? 6 : kMember, 0);
      ASSERT_GE(zip_file_add(z, (index ? std::string("index.mml") : memberName(i)).c_str(), source,
                             ZIP_FL_ENC_UTF_8),
                0);
    }
    // zip_close reads the zeros buffer, so it must run inside this block; leaving the block frees
    // the 130 MiB.
    ASSERT_EQ(zip_close(z), 0);
  }
  sandbox_.MakeFolder("zeros/images");
  sandbox_.WriteFile("zeros/index.mml", "<mml/>");
  for (int i = 0; i < kMembers; ++i) {
    const std::string file = sandbox_.Root() + "/zeros/" + memberName(i);
    sandbox_.WriteFile("zeros/" + memberName(i), "");
    // Empty files extended with truncate give members of full size without writing their data.
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kMember)), 0);
  }

  auto console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
  ASSERT_TRUE(console);
  for (const std::string& path : {sandbox_.Root() + "/zeros.zip", sandbox_.Root() + "/zeros"}) {
    SCOPED_TRACE(path);
    // Remembers where the console stood, so only messages from this package's reads are examined.
    const uint32_t before = NextConsoleIndex(console.Get());
    auto archive = NewArchive();
    ASSERT_TRUE(archive->OpenFile(WideFromNarrow(path.c_str()).c_str()));
    std::vector<int64_t> results;
    for (int i = 0; i < kMembers; ++i)
      results.push_back(open(archive.Get(), memberName(i)));
    const auto size = static_cast<int64_t>(kMember);
    // The first member opens at full size and the second is refused.
    EXPECT_EQ(results, (std::vector<int64_t>{size, kErrRefused}));
    // Reopening member 0 succeeds, so a member already counted is not charged against the budget
    // again.
    EXPECT_EQ(open(archive.Get(), memberName(0)), size) << "counted once";
    // 130 MiB plus 6 bytes is still under 256 MiB, so index.mml opens after the refusal.
    EXPECT_EQ(Read(archive.Get(), "index.mml"), "<mml/>") << "what still fits is read";
    const std::string said = ConsoleSince(console.Get(), before);
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find("more than 256 MiB"), std::string::npos) << said;
    // find and rfind agreeing means the text appears exactly once.
    EXPECT_EQ(said.find("more than 256 MiB"), said.rfind("more than 256 MiB")) << said;
  }
}

TEST_F(ResourceFileTest, AMemberOpenedManyTimesIsReadOnce) {
  // Forty windows using one image each opened its member: a zip member was inflated forty
  // times, each stream holding its own copy. Now every open shares the bytes of the first, and
  // each stream still reads from its own position.
  const std::string zipPath = sandbox_.Root() + "/shared.zip";
  ASSERT_TRUE(MakeZip(zipPath, kPackage));
  sandbox_.MakeFolder("shared/images/deep");
  for (const auto& [name, data] : kPackage)
    sandbox_.WriteFile("shared/" + name, data);
  // The same package is opened three ways: from memory, from the zip file and from a folder.
  const std::string bytes = ReadTextFile(zipPath);
  auto fromMemory = NewArchive();
  ASSERT_TRUE(fromMemory->OpenMemory(bytes.data(), bytes.size(), true));
  auto fromZip = NewArchive();
  ASSERT_TRUE(fromZip->OpenFile(WideFromNarrow(zipPath.c_str()).c_str()));
  auto fromFolder = NewArchive();
  ASSERT_TRUE(fromFolder->OpenFile(WideFromNarrow((sandbox_.Root() + "/shared").c_str()).c_str()));
  const std::string& member = kPackage.at("images/deep/x.txt");
  for (MResourceFile* archive : {fromZip.Get(), fromFolder.Get(), fromMemory.Get()}) {
    std::vector<RefPtr<MResourceStream>> streams(40);
    // Collects each stream's data pointer; a single distinct pointer means all forty share one
    // buffer.
    std::set<const uint8_t*> copies;
    for (RefPtr<MResourceStream>& stream : streams) {
      ASSERT_EQ(archive->OpenResource("images/deep/x.txt", stream.Put()), 0);
      copies.insert(stream->Data());
    }
    EXPECT_EQ(copies.size(), 1u);
    // Reading 3 bytes from the first stream moves only its own position; the second must still be
    // at 0 and still see the whole member.
    char head[3] = {};
    ASSERT_EQ(streams[0]->Read(head, 3), 3);
    EXPECT_EQ(streams[1]->Position(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(streams[1]->Data()), streams[1]->Size()),
              member);
    // With every stream released, the archive must still be able to open the member again.
    streams.clear();
    EXPECT_EQ(Read(archive, "images/deep/x.txt"), member) << "read again after all let go";
  }
}

TEST_F(ResourceFileTest, PrefsDialogRegistryIsAOneMemberArchive) {
  auto dialogs =
      CreateRuntimeObject<MPrefsDialogRegistry>(kServiceClass, kIID_MPrefsDialogRegistry);
  ASSERT_TRUE(dialogs);
  const char pane[] = "<?mml version=\"0.5\"?><mml/>";
  // The plain name is accepted with a nonzero answer, the name climbing out with ".." is refused
  // with zero; sizeof pane - 1 leaves out the terminating nul.
  EXPECT_NE(dialogs->LoadFromMemory(pane, sizeof pane - 1, "dlgs.xml", 0), 0);
  EXPECT_EQ(dialogs->LoadFromMemory(pane, sizeof pane - 1, "../x.xml", 0), 0);
  void* p = nullptr;
  // The registry also answers as a resource file; Adopt takes over the reference QueryInterface
  // handed out instead of adding another.
  ASSERT_EQ(dialogs->QueryInterface(kIID_MResourceFile, &p, 1, 0), 0);
  auto archive = RefPtr<MResourceFile>::Adopt(static_cast<MResourceFile*>(p));
  // Only the accepted name became a member, and lookups ignore letter case.
  EXPECT_EQ(Names(archive.Get()), std::vector<std::string>{"dlgs.xml"});
  EXPECT_EQ(Read(archive.Get(), "DLGS.XML"), pane);
}

// A name given to NormalizeMemberName and the result it must produce.
struct NameCase {
  const char* name;
  const char* normal;  // null: refused
};

// Rewrites the uncompressed size of every member, in the local headers and the central
// directory alike, so that the archive lies consistently.
std::string WithStatedSize(std::string zip, uint32_t size) {
  // The signature of each record kind and the offset of its 4-byte uncompressed-size field: local
  // file headers and central directory headers of the zip format.
  const struct {
    const char* signature;
    size_t sizeOffset;
  } records[] = {{"PK\3\4", 22}, {"PK\1\2", 24}};
  for (const auto& r : records) {
    // Scanning resumes 4 bytes past each match, past the signature just found.
    for (size_t at = zip.find(r.signature); at != std::string::npos;
         at = zip.find(r.signature, at + 4)) {
      // Writes `size` little-endian, byte i taking bits 8i to 8i+7: 500u << 20 = 0x1F400000
      // becomes the bytes 00 00 40 1F.
      for (int i = 0; i < 4; ++i)
        zip[at + r.sizeOffset + i] = static_cast<char>(size >> (8 * i));
    }
  }
  return zip;
}

// Pseudo-random bytes: each byte is the top 8 bits of a state advanced once per byte from a fixed
// seed, so every run builds the same content.
std::string Noise(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

TEST(ZipMemberSizeTest, StatedSizesNeverSizeTheRead) {
  // Small archives whose members claim far more than their data gives: each read is refused
  // as damaged (or too large), and none makes room for the claim.
  Sandbox sandbox;
  Members twenty;
  for (int i = 0; i < 20; ++i)
    twenty[std::string("m").append(std::to_string(i))] = "hello";
  struct Case {
    const char* name;
    Members members;
    int32_t method;
    uint32_t statedSize;
    int32_t result;
  };
  // Each case gives the members, the compression method, the size written into the headers and the
  // result every Read must return; 600 MiB is above what any member may hold, so that case expects
  // -16 instead of -7.
  const Case cases[] = {
      {"stored, claims 500 MiB", {{"a", "hello"}}, ZIP_CM_STORE, 500u << 20, -7},
      {"deflated, claims 500 MiB", {{"a", "hello"}}, ZIP_CM_DEFLATE, 500u << 20, -7},
      {"twenty deflated members, 500 MiB each", twenty, ZIP_CM_DEFLATE, 500u << 20, -7},
      // Within what deflate could expand to, so only reading in steps keeps memory small.
      {"deflated noise, claims 256 MiB", {{"a", Noise(300000)}}, ZIP_CM_DEFLATE, 256u << 20, -7},
      {"bzip2, claims 200 MiB", {{"a", "hello"}}, ZIP_CM_BZIP2, 200u << 20, -7},
      {"claims more than any member may hold", {{"a", "hello"}}, ZIP_CM_DEFLATE, 600u << 20, -16},
  };
  // Peak memory may grow by less than 16 MiB while reading, far below any stated size.
  constexpr int64_t kBound = 16 << 20;
  for (const Case& c : cases) {
    // A method libzip cannot write fails the case visibly instead of passing it silently.
    if (!zip_compression_method_supported(c.method, 0)) {
      ADD_FAILURE() << c.name << ": libzip lacks the method";
      continue;
    }
    const std::string path = sandbox.Root() + "/lying.zip";
    ASSERT_TRUE(MakeZip(path, c.members, c.method)) << c.name;
    // A real archive is built first, then its headers are rewritten to claim statedSize for every
    // member.
    const std::string zip = WithStatedSize(ReadTextFile(path), c.statedSize);
    // The reads run inside PeakMemoryGrowth; an unexpected outcome ends the run with _exit, 2 when
    // the archive does not open and 3 when a read gives another result or any bytes, which the
    // check below reads as a negative growth.
    const int64_t growth = PeakMemoryGrowth([&] {
      auto archive = oru::ZipBackend::OpenMemory(reinterpret_cast<const uint8_t*>(zip.data()),
                                                 zip.size(), nullptr);
      if (!archive) _exit(2);
      for (const std::string& name : archive->Names()) {
        std::vector<uint8_t> bytes;
        if (archive->Read(name, &bytes) != c.result || !bytes.empty()) _exit(3);
      }
    });
    EXPECT_GE(growth, 0) << c.name << ": refused wrongly, or the child failed";
    EXPECT_LT(growth, kBound) << c.name;
  }
}

TEST(MemberNamesTest, Normalisation) {
  // Backslashes become slashes, "." and empty segments go, a trailing slash is dropped. Refused:
  // empty names, names rooted at / or \, a drive prefix, any ".." segment, and names that reduce
  // to nothing such as "./". ".." only counts as a whole segment, so "..a" and "a.." are ordinary
  // names.
  const NameCase cases[] = {
      {"a/b.txt", "a/b.txt"}, {"a\\b.txt", "a/b.txt"}, {"./a//b/", "a/b"}, {"a/./b", "a/b"},
      {"", nullptr},          {"/a", nullptr},         {"\\a", nullptr},   {"c:a", nullptr},
      {"a/../b", nullptr},    {"..", nullptr},         {"./", nullptr},    {"a/..", nullptr},
      {"..a/b", "..a/b"},     {"a../b", "a../b"},
  };
  for (const NameCase& c : cases) {
    std::string out;
    bool ok = oru::NormalizeMemberName(c.name, &out);
    EXPECT_EQ(ok, c.normal != nullptr) << c.name;
    // c.normal is tested as well, so a name wrongly accepted fails the check above without a null
    // reaching the comparison.
    if (ok && c.normal) {
      EXPECT_EQ(out, c.normal);
    }
  }
}

}  // namespace
}  // namespace vk2::test
