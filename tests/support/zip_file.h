// A zip archive written whole for a test (an interface or content package); the target that
// includes this links libzip.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace vk2::test {

// `members` are (name in the archive, contents); false when the archive could not be written.
inline bool WriteZipFile(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  for (const auto& [name, data] : members) {
    zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!source || zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) zip_source_free(source);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

}  // namespace vk2::test
