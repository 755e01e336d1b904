// What both output devices share: names, the selected device, settings, scores.
#include <gtest/gtest.h>

#include "audio/common/format_record.h"
#include "audio/outputs/dsound/direct_sound_output.h"
#include "audio/outputs/waveout/wave_out_output.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "tests/audio/outputs/capture_devices.h"
#include "tests/fixtures/audio/memory_preferences.h"
#include "tests/fixtures/audio/test_registry.h"
#include "tests/support/program_runs.h"

namespace vk2 {
namespace {

class DeviceCommonTest : public ::testing::Test {
 protected:
  // Builds either device over a capture factory on a clock at fifty times real time, whose list
  // names Speakers twice and HDMI once, and hands it back as the shared interface only.
  RefPtr<MOutputDevice> Make(bool waveOut) {
    auto factory =
        test::CaptureFactory(std::make_shared<ScaledClock>(50.0), {"Speakers", "HDMI", "Speakers"});
    MOutputDevice* d = waveOut ? static_cast<MOutputDevice*>(new WaveOutOutput(factory))
                               : static_cast<MOutputDevice*>(new DirectSoundOutput(factory));
    return RefPtr<MOutputDevice>(d);
  }
};

TEST_F(DeviceCommonTest, NamesFollowTheDescriptionsWithNumbersForTwins) {
  for (bool waveOut : {false, true}) {
    RefPtr<MOutputDevice> d = Make(waveOut);
    int32_t count = 0;
    ASSERT_EQ(d->GetInteger(u"numoutputdevices", &count), 0);
    // Four entries: Capture at index 0, then the three listed devices from index 1.
    ASSERT_EQ(count, 4);
    struct Case {
      const char16_t* property;
      const char16_t* name;
    };
    // Twin descriptions get 1 and 2 in list order, and the unique one keeps its name. The property
    // name matches in any case, and the index reads 0x2 as 2 and ignores a leading zero or
    // trailing text.
    const Case cases[] = {{u"outputdevice0", u"Capture"},
                          {u"outputdevice1", u"Speakers1"},
                          {u"outputdevice2", u"HDMI"},
                          {u"OutputDevice3", u"Speakers2"},
                          {u"outputdevice0x2", u"HDMI"},
                          {u"outputdevice03", u"Speakers2"},
                          {u"outputdevice1trailing", u"Speakers1"}};
    for (const Case& c : cases) {
      TString name;
      ASSERT_EQ(d->GetString(c.property, &name), 0) << Utf8(TString(c.property)).c_str();
      EXPECT_TRUE(name.Equals(c.name)) << Utf8(name).c_str();
    }
    TString name;
    // No digits, an index past 3, a sign and a non-digit all answer kErrNotFound.
    for (const char16_t* missing :
         {u"outputdevice", u"outputdevice4", u"outputdevice-1", u"outputdevicex"}) {
      EXPECT_EQ(d->GetString(missing, &name), kErrNotFound) << Utf8(TString(missing)).c_str();
    }
    EXPECT_EQ(d->GetString(u"curoutputdevice", &name), 0);
    EXPECT_TRUE(name.Equals(u"Capture"));
    PropertyDescriptionList list;
    ASSERT_EQ(d->Describe(&list), 0);
    // The module's four properties, the count, one entry per device and the selection, in that
    // order; each flags value is compared as a plain number.
    const std::pair<const char16_t*, uint32_t> expected[] = {
        {u"modulename", 49},     {u"moduledescription", 49}, {u"modulecopyright", 49},
        {u"moduleversion", 51},  {u"numoutputdevices", 34},  {u"outputdevice0", 33},
        {u"outputdevice1", 33},  {u"outputdevice2", 33},     {u"outputdevice3", 33},
        {u"curoutputdevice", 65}};
    ASSERT_EQ(list.Count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      EXPECT_TRUE(list.At(i).name.Equals(expected[i].first)) << i;
      EXPECT_EQ(list.At(i).flags, expected[i].second) << i;
    }
  }
}

TEST_F(DeviceCommonTest, SelectingADeviceAndItsSetting) {
  for (bool waveOut : {false, true}) {
    RefPtr<MOutputDevice> d = Make(waveOut);
    // An unlisted name is refused with -21, and a numbered twin name is accepted.
    EXPECT_EQ(d->SetString(u"curoutputdevice", u"Nowhere"), -21);
    EXPECT_EQ(d->SetString(u"curoutputdevice", u"Speakers2"), 0);
    RefPtr<MPreferenceStore> saved = test::MakeMemoryPreferences();
    // The selection is saved by name, so the store holds the numbered twin name rather than an
    // index.
    ASSERT_EQ(d->SaveSettings(saved.Get()), 0);
    TString stored;
    ASSERT_EQ(saved->GetString(u"curoutputdevice", &stored), 0);
    EXPECT_TRUE(stored.Equals(u"Speakers2"));
    // A stored device that has gone is kept as the setting.
    RefPtr<MPreferenceStore> gone = test::MakeMemoryPreferences();
    gone->SetString(u"curoutputdevice", u"USB Headset");
    // Unlike SetString, LoadSettings does not check the name against the list: the absent device
    // becomes the selection and reads back unchanged.
    ASSERT_EQ(d->LoadSettings(gone.Get()), 0);
    TString name;
    ASSERT_EQ(d->GetString(u"curoutputdevice", &name), 0);
    EXPECT_TRUE(name.Equals(u"USB Headset"));
    // Missing from the store: the current name goes in.
    RefPtr<MPreferenceStore> empty = test::MakeMemoryPreferences();
    // With the key absent, LoadSettings writes the current selection into the store, here the name
    // loaded just before.
    ASSERT_EQ(d->LoadSettings(empty.Get()), 0);
    ASSERT_EQ(empty->GetString(u"curoutputdevice", &stored), 0);
    EXPECT_TRUE(stored.Equals(u"USB Headset"));
  }
}

TEST_F(DeviceCommonTest, ScoresInterfaceAndIdentity) {
  for (bool waveOut : {false, true}) {
    RefPtr<MOutputDevice> d = Make(waveOut);
    // The score is (sampleRate + 1) * bitsPerSample, with channels not counted: 44101 * 16 =
    // 705616, 48001 * 16 = 768016, and for 32-bit float 44101 * 32 = 1411232.
    EXPECT_EQ(d->FormatScore(MakePcmFormat(44100, 2, 16).Get()), 705616u);
    EXPECT_EQ(d->FormatScore(MakePcmFormat(48000, 2, 16).Get()), 768016u);
    EXPECT_EQ(d->FormatScore(MakePcmFormat(44100, 2, 32, true).Get()), 1411232u);
    // Any type scores alike; only PCM opens.
    auto bytes = MakeByteStreamFormat();
    EXPECT_EQ(d->FormatScore(bytes.Get()), (bytes->sampleRate + 1) * bytes->bitsPerSample);
    void* p = nullptr;
    // The endpoint query answers with the device's own pointer; the Release that follows balances
    // the successful query.
    EXPECT_EQ(d->QueryInterface(kIID_AudioEndpoint, &p, 1, 0), 0);
    EXPECT_EQ(p, static_cast<void*>(d.Get()));
    d->Release();
    EXPECT_EQ(d->QueryInterface(kIID_MModuleProperties, &p, 1, 0), kErrNoInterface);
    TString name;
    EXPECT_EQ(d->GetString(u"modulename", &name), 0);
    EXPECT_TRUE(name.Equals(waveOut ? u"waveOutOutput" : u"DirectSoundOutput"));
    double version = 0;
    EXPECT_EQ(d->GetNumber(u"moduleversion", &version), 0);
    EXPECT_EQ(version, 1.0);
    // A byte-stream format gets a score but differs from the open format, fails the probe and
    // fails to open.
    EXPECT_NE(d->FormatDiffers(MakeByteStreamFormat().Get()), 0);
    EXPECT_EQ(d->CanOpen(MakeByteStreamFormat().Get()), 0);
    EXPECT_FALSE(d->Open(MakeByteStreamFormat().Get(), 1.0));
  }
}

// A device whose sink went away for good says so through its "devicelost" property, with the
// sink's reason in the code's message, and offers all its room, so that the endpoint's next
// write is refused and it asks; a device that is merely closed refuses writes and is not lost.
TEST_F(DeviceCommonTest, ALostSinkIsToldApartFromAClosedDevice) {
  test::TestRegistry registry;
  for (bool waveOut : {false, true}) {
    SCOPED_TRACE(waveOut ? "waveOut" : "DirectSound");
    RefPtr<MOutputDevice> d = Make(waveOut);
    // It starts at 1 so that a call which left it untouched could not pass as not lost.
    int32_t lost = 1;
    ASSERT_EQ(d->GetInteger(kOutputDeviceLost, &lost), 0);
    EXPECT_EQ(lost, 0);
    const auto tone = test::Tone16(800, 1);
    EXPECT_FALSE(d->Write(tone.data(), 1600));  // closed: refused, nothing lost
    ASSERT_EQ(d->GetInteger(kOutputDeviceLost, &lost), 0);
    EXPECT_EQ(lost, 0);

    ASSERT_TRUE(d->Open(MakePcmFormat(8000, 1, 16).Get(), 1.0));
    ASSERT_TRUE(d->Write(tone.data(), 1600));
    ASSERT_TRUE(d->Play());
    // waveOut reaches its sink through its test accessor, and DirectSound through its buffer's
    // sink; both are capture sinks here.
    PcmSink* sink = waveOut ? static_cast<WaveOutOutput*>(d.Get())->SinkForTesting()
                            : &static_cast<DirectSoundOutput*>(d.Get())->Buffer()->Sink();
    ASSERT_NE(sink, nullptr);
    static_cast<CaptureSink*>(sink)->SetFailed(true);
    // The device's own thread notices at its next pass.
    ASSERT_TRUE(test::WaitUntil(
        20000, [&] { return d->GetInteger(kOutputDeviceLost, &lost) == 0 && lost < 0; }, 2));
    // The lost code is a registered error whose message names the device type and carries the
    // sink's reason.
    const ErrorRecord* record = registry.Errors()->GetRecord(lost, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->message),
              std::string(waveOut ? "WaveOut" : "DirectSound") +
                  " lost its sound output: the capture device failed");
    // The whole buffer reads as free, so a caller that asks for room writes at once and meets the
    // refusal.
    EXPECT_EQ(d->FreeSpace(), d->BufferSize());
    // More than a waveOut block, which is handed to the device only once full.
    const auto more = test::Tone16(4000, 1);
    EXPECT_FALSE(d->Write(more.data(), 8000));
    // Closing clears the lost state.
    d->Close();
    ASSERT_EQ(d->GetInteger(kOutputDeviceLost, &lost), 0);
    EXPECT_EQ(lost, 0);
  }
}

}  // namespace
}  // namespace vk2
