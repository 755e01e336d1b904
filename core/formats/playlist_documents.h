// What the formats get from the runtime: the PLS and XPL formats their INI and XML documents,
// and every writer a place to tell the person what it left out of a file. The media core module
// asks the runtime for them (ServiceClass with MIniFile, MXmlDocument or MConsole); tests and
// fuzz targets hand in the runtime's implementations, or their own, directly.
#pragma once

#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/runtime/ini_file.h"
#include "interfaces/runtime/xml_document.h"

namespace vk2 {

struct PlaylistDocuments {
  // Each answers a new empty document, or null when none can be had (kErrPlaylistNoDocument).
  RefPtr<MIniFile> (*newIni)() = nullptr;
  RefPtr<MXmlDocument> (*newXml)() = nullptr;
  // Writes one line where the person sees it (the console, whose warnings the status bar
  // shows); null: nobody is told.
  void (*warn)(const TString& line) = nullptr;
};

}  // namespace vk2
