/*
 * Keeps the "SoundIO" messages in one function-local static table, built on first use, so
 * registering the table and turning an entry into a code both use the same instance; the messages
 * are listed in SoundIoEntry order.
 */
#include "audio/readers/common/sound_io_errors.h"

#include "audio/common/module_error_table.h"

namespace vk2 {
namespace {

ModuleErrorTable& Table() {
  static ModuleErrorTable table(kSoundIoTable,
                                {"the connection to the data source was disconnected unexpectedly",
                                 "the size of the data being read is unknown",
                                 "the stream stalled: the server stopped sending",
                                 "not a regular file: a named pipe or a device is not played",
                                 "the file's server is not answering: an open or a look given "
                                 "up on there is still waiting"});
  return table;
}

}  // namespace

void RegisterSoundIoTable(MErrorRegistry* registry) {
  Table().Register(registry);
}

// The code comes from the table's own numbering of `entry`.
int32_t SoundIoError(SoundIoEntry entry) {
  return Table().Code(entry);
}

}  // namespace vk2
