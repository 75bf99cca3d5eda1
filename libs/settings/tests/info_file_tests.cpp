// The description of a recording, written and read through a settings object.
#include <gtest/gtest.h>

#include <string>

#include "libs/settings/QorSimpleConfig.h"
#include "libs/settings/tests/SettingsTestUtil.h"
#include "sdk/QorErrors.h"
#include "sdk/QorInfoFile.h"

using settings_test::ReadBytes;
using settings_test::ScratchFolder;
using settings_test::WriteBytes;

namespace {

// Checks what QorInfoFile writes through a settings object and what it reads back: the exact
// bytes, the defaults, the channel limit, the cutting of long texts and the error codes.
// GoogleTest builds a new fixture for each test, so settings, folder and path start fresh. The
// path is only a name until Save or WriteBytes creates the file. Several tests put marker values
// into a record before a call, to show which fields the call overwrites and which it leaves alone.
class InfoFileTest : public ::testing::Test {
 protected:
  QorSimpleConfig settings;
  ScratchFolder folder;
  // Has to stay below folder: members are initialised in the order of declaration, and this
  // initialiser calls folder.
  std::string file = folder.File("record.dat.txt");
};

TEST_F(InfoFileTest, FreshRecordSavesItsDefaults) {
  QorInfoFile info;
  ASSERT_EQ(info.Save(&settings, file.c_str()), 0u);
  // The year is padded to two digits only, so 0 gives "00" while 2014 is written in full. One
  // device channel means one channel section. The bits and LSB defaults here, 12 and 4, are not
  // those of a load, 16 and 0.
  EXPECT_EQ(ReadBytes(file),
            "[Info]\r\nApplication=\r\nBinaryFileOriginalPath=\r\nDateTime=00.00.00 - 00:00:00\r\n"
            "FullDeviceName=\r\nYear=0\r\nMonth=0\r\nDay=0\r\nHour=0\r\nMinute=0\r\nSecond=0\r\n"
            "[Signal]\r\nSampleSizeBytes=2\r\nIsSigned=true\r\nAnalogDataBits=12\r\nAnalogDataLSB=4\r\n"
            "DigitalDataBits=0\r\nDigitalDataLSB=0\r\nSamplingRatePerChannel=1\r\nMaxInputRange=1\r\n"
            "ChannelNumberInFile=1\r\nChannelNumberDevice=1\r\n"
            "[Channel_0]\r\nUsed=true\r\nGain=1\r\n");
}

TEST_F(InfoFileTest, MissingDescriptionLoadsTheLoadingDefaults) {
  QorInfoFile info;
  // A marker beyond the single channel that the defaults declare; the load may set channel 0 only.
  info.gain[5] = 7;
  // A missing file is no error: Load returns 0 and fills in its defaults.
  ASSERT_EQ(info.Load(&settings, folder.File("missing.txt").c_str()), 0u);
  EXPECT_STREQ(info.application, "Undefined");
  EXPECT_STREQ(info.binaryFileOriginalPath, "Undefined");
  EXPECT_STREQ(info.fullDeviceName, "Undefined");
  EXPECT_EQ(info.year, 2014);
  EXPECT_EQ(info.month, 1);
  EXPECT_EQ(info.day, 1);
  EXPECT_EQ(info.hour + info.minute + info.second, 0);
  EXPECT_EQ(info.sampleSizeBytes, 2);
  EXPECT_EQ(info.isSigned, 1);
  EXPECT_EQ(info.analogDataBits, 16);
  EXPECT_EQ(info.analogDataLSB, 0);
  EXPECT_EQ(info.samplingRatePerChannel, 1000.0);
  EXPECT_EQ(info.maxInputRange, 1.0);
  EXPECT_EQ(info.channelNumberInFile, 1);
  EXPECT_EQ(info.channelNumberDevice, 1);
  EXPECT_EQ(info.used[0], 1);
  EXPECT_EQ(info.gain[0], 1);
  EXPECT_EQ(info.gain[5], 7) << "channels beyond the device's keep what they held";
}

TEST_F(InfoFileTest, RoundTripWith32ChannelsAndLongNames) {
  // A data file name as long as the folder allows, with ".txt" appended.
  file = folder.File(std::string(247, 'r') + ".dat.txt");
  QorInfoFile info;
  const std::string longPath = "/data/" + std::string(490, 'p') + "/rec.dat";  // 503 characters
  snprintf(info.application, sizeof info.application, "%s", "Vandrel");
  snprintf(info.binaryFileOriginalPath, sizeof info.binaryFileOriginalPath, "%s", longPath.c_str());
  snprintf(info.fullDeviceName, sizeof info.fullDeviceName, "%s", "Board «Ä» №1");
  info.year = 2014;
  info.month = 3;
  info.day = 5;
  info.hour = 9;
  info.minute = 7;
  info.second = 3;
  info.isSigned = 0;
  // Neither 0.1 nor 10.24 is exact in binary, so the equality checks below need a text with enough
  // digits to restore the same double.
  info.samplingRatePerChannel = 0.1;
  info.maxInputRange = 10.24;
  info.channelNumberInFile = 17;
  // More than the record's channel arrays hold: the number is kept as given, but the channel
  // sections stop at 31.
  info.channelNumberDevice = 40;
  for (int i = 0; i < QorInfoFile::kMaxChannels; ++i) {
    info.used[i] = i % 3 == 0;
    // Covers each bit of the 16-bit gain. Channel 31 gets 1 << 15 = 32768, and 31 % 3 = 1 makes it
    // unused, which is the section looked for below.
    info.gain[i] = static_cast<std::uint16_t>(1u << (i % 16));
  }
  ASSERT_EQ(info.Save(&settings, file.c_str()), 0u);
  const std::string text = ReadBytes(file);
  EXPECT_NE(text.find("BinaryFileOriginalPath=" + longPath + "\r\nDateTime=05.03.2014 - 09:07:03\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("ChannelNumberDevice=40\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Channel_31]\r\nUsed=false\r\nGain=32768\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[Channel_32]"), std::string::npos);

  QorInfoFile back;
  // A wrong gain to start with, so that the 1 expected for channel 0 can only come from the file.
  back.gain[0] = 99;
  ASSERT_EQ(back.Load(&settings, file.c_str()), 0u);
  EXPECT_STREQ(back.application, "Vandrel");
  EXPECT_EQ(back.binaryFileOriginalPath, longPath);
  EXPECT_STREQ(back.fullDeviceName, "Board «Ä» №1");
  EXPECT_EQ(back.year, 2014);
  EXPECT_EQ(back.month, 3);
  EXPECT_EQ(back.day, 5);
  EXPECT_EQ(back.hour, 9);
  EXPECT_EQ(back.minute, 7);
  EXPECT_EQ(back.second, 3);
  EXPECT_EQ(back.isSigned, 0);
  EXPECT_EQ(back.samplingRatePerChannel, 0.1);
  EXPECT_EQ(back.maxInputRange, 10.24);
  EXPECT_EQ(back.channelNumberInFile, 17);
  EXPECT_EQ(back.channelNumberDevice, 40);
  for (int i = 0; i < QorInfoFile::kMaxChannels; ++i) {
    EXPECT_EQ(back.used[i], info.used[i]) << i;
    EXPECT_EQ(back.gain[i], info.gain[i]) << i;
  }
}

TEST_F(InfoFileTest, OverlongTextsAreCut) {
  // The keys stand in another order than Save writes them, so they have to be found by name.
  WriteBytes(file, "[Info]\r\nFullDeviceName=" + std::string(600, 'd') + "\r\nApplication=" + std::string(100, 'a') +
                       "\r\n");
  QorInfoFile info;
  ASSERT_EQ(info.Load(&settings, file.c_str()), 0u);
  // One byte of each field is left for the terminator: 511 of the 600 characters stay here, and 63
  // of the 100 below.
  EXPECT_EQ(std::string(info.fullDeviceName), std::string(511, 'd'));
  EXPECT_EQ(std::string(info.application), std::string(63, 'a'));
}

TEST_F(InfoFileTest, OverlongTextsAreCutAtACharacterBoundary) {
  std::string cyrillic;
  for (int i = 0; i < 600; ++i) cyrillic += "Ж";  // two bytes each
  // "a" and 62 more bytes end in the middle of the 16th four-byte character.
  std::string emoji;
  for (int i = 0; i < 20; ++i) emoji += "\xF0\x9F\x98\x80";
  WriteBytes(file, "[Info]\r\nFullDeviceName=" + cyrillic + "\r\nApplication=a" + emoji + "\r\n");
  QorInfoFile info;
  ASSERT_EQ(info.Load(&settings, file.c_str()), 0u);
  // Of the 511 bytes of room, 255 two-byte characters fill 510; the next one would need two more
  // bytes, so the last byte stays free.
  EXPECT_EQ(std::string(info.fullDeviceName), cyrillic.substr(0, 510));
  // The "a" and 15 characters of four bytes take 61 of 63 bytes; the two left cannot hold a 16th.
  EXPECT_EQ(std::string(info.application), "a" + emoji.substr(0, 60));

  // Saved again, the cut texts are whole characters.
  ASSERT_EQ(info.Save(&settings, file.c_str()), 0u);
  QorInfoFile back;
  ASSERT_EQ(back.Load(&settings, file.c_str()), 0u);
  EXPECT_EQ(std::string(back.fullDeviceName), cyrillic.substr(0, 510));
}

TEST_F(InfoFileTest, NullArgumentsAndFailedSavesAreReported) {
  QorInfoFile info;
  // A marker: a refused Load must return before it resets any field.
  info.year = 1999;
  EXPECT_EQ(info.Save(nullptr, file.c_str()), QOR_API_PARAMETER_ZEROADDRESS);
  EXPECT_EQ(info.Save(&settings, nullptr), QOR_API_PARAMETER_ZEROADDRESS);
  EXPECT_EQ(info.Load(nullptr, file.c_str()), QOR_API_PARAMETER_ZEROADDRESS);
  EXPECT_EQ(info.Load(&settings, nullptr), QOR_API_PARAMETER_ZEROADDRESS);
  EXPECT_EQ(info.year, 1999);
  EXPECT_TRUE(folder.Names().empty());

  // Save does not create missing folders.
  EXPECT_EQ(info.Save(&settings, folder.File("no/folder/x.txt").c_str()), QOR_API_FILE_CANTWRITE);
  // A line break inside a value would split its line in the file, so the save is refused with the
  // same code as for a path that cannot be opened.
  snprintf(info.fullDeviceName, sizeof info.fullDeviceName, "%s", "two\nlines");
  EXPECT_EQ(info.Save(&settings, file.c_str()), QOR_API_FILE_CANTWRITE);
}

}  // namespace
