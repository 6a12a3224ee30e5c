#include "platform/platform_classes.h"

#include "platform/audio/audio_source.h"
#include "platform/ui/ui.h"

namespace bl {

void register_platform_classes(Registry& r) {
    r.add<Text>("Text");
    r.add<Image>("Image");
    r.add<RawImage>("RawImage");
    r.add<Button>("Button");
    r.add<AudioSource>("AudioSource");
}

}  // namespace bl
