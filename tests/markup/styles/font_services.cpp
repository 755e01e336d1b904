/*
 * Makes the WithFonts runtime serve the image-style service through a factory returning one
 * function-static service, built over a font library on first call.
 */
#include "tests/markup/styles/font_services.h"

#include <memory>

#include "interfaces/ids.h"
#include "oru/graphics/fonts/font_library.h"
#include "oru/graphics/images/image_service.h"

namespace vk2::test {

WithFonts::WithFonts() {
  runtime_.Serve(kImageServiceClass, kIID_MImageStyleService, [] {
    static oru::ImageServiceObject service(std::make_shared<oru::FontLibrary>());
    return Served<MImageStyleService>(&service);
  });
}

}  // namespace vk2::test
