// Scenarios: the file the Save and Load Scenario commands write and read,
// its header checks, and the host storage stream "Cadencer".

#include "ControllerFixture.h"

#include "ByteCodec.h"
#include "TextFile.h"

#include "kyplat/MemoryStorage.h"
#include "stg/Storage.h"

#include <dlfcn.h>

namespace {

using namespace kytest;

class ScenarioTest : public ControllerTest
{
protected:
    std::string header(const std::string &device = "KX100A", const std::string &format = "v1.00.00")
    {
        return "## Stimulus Control File: Do not edit!!\n## VERSION: " + ModuleFileVersionText("Cadencer.dll") +
               "\n## FORMAT:  " + format + "\n## DEVICE:  " + device + "\n\n";
    }
    ComPtr<kp::stg::IStorage> storageWith(uint32_t tag, const std::string &text, uint32_t length)
    {
        unsigned char bytes[12] = {9, 9, 9, 9};
        putLe32(bytes + 4, tag);
        putLe32(bytes + 8, length);
        ComPtr<kp::stg::IStorage> storage =
            memoryStorageWith(u"Cadencer", std::string(reinterpret_cast<const char *>(bytes), 12) + text);
        EXPECT_TRUE(storage);
        return storage;
    }
};

TEST_F(ScenarioTest, SaveAndLoadAScenarioFile)
{
    const std::string scl = cDir.file("s.scl");
    writeFile(scl, "testbench for \"kx100a\" is\nend testbench;\n");
    ASSERT_TRUE(cDlg->AttachSclFile(scl));
    row(1, "RB0", "Set High");
    row(2, "RA1", "Pulse Low", "20", "us", "blip");
    const std::string path = cDir.file("a.stc");
    cFiles.answer(path);
    click(IDC_SAVE_SCENARIO);
    EXPECT_EQ(cFiles.requests().back().defaultExtension, "stc");
    EXPECT_EQ(readFile(path), toCrLf(header() + "## SCLFILE\n" + scl + "\n\n## ASYNCH\n" +
                                     "Pin\nRB0\nSet High\n\n\n-1\n--\n" + "Pin\nRA1\nPulse Low\n20 us\nblip\n2\n--\n&\n"));
    EXPECT_EQ(cIde->titles().back(), path.substr(0, 1) + ".../a.stc");

    // Loading restores both rows and the attachment.
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDNO);
    EXPECT_EQ(cDlg->SetScenarioModeParam(7, nullptr), S_OK);
    EXPECT_EQ(cDlg->sclPath(), "");
    ComPtr<FileNameSource> source = FileNameSource::create(path);
    EXPECT_EQ(cDlg->SetScenarioModeParam(2, source.get()), S_OK);
    EXPECT_EQ(cDlg->sclPath(), scl);
    EXPECT_EQ(cSim->attached(), scl);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB0");
    EXPECT_EQ(grid().textMatrix(2, 3), "20");
    EXPECT_EQ(grid().textMatrix(2, 4), "us");
    EXPECT_EQ(grid().textMatrix(2, 5), "blip");
    EXPECT_EQ(cDlg->scenarioPath(), path);
    EXPECT_EQ(cIde->titles().back(), path.substr(0, 1) + ".../a.stc");
}

TEST_F(ScenarioTest, HeaderFaultsAndAnUnwritableTarget)
{
    struct Case
    {
        std::string text;
        const char *message;
    } cases[] = {
        {"## Stimulus Control File\n", "This file does not seem to be an Stimulus Scenario File."},
        {header("KX100A", "v1.00.01"), "Incompatible Stimulus Scenario File format."},
        {header("kx100a"), "The device in Stimulus Scenario File does not match the current device selected."},
    };
    for (const Case &c : cases) {
        const std::string path = cDir.file("bad.stc");
        writeFile(path, c.text + "## SCLFILE\n\n\n## ASYNCH\nPin\nRB0\nToggle\n\n\n-1\n--\n&\n");
        cBoxes.expect(c.message, kp::ui::IDOK, "Stimulus Controller", kError);
        EXPECT_FALSE(cDlg->LoadScenario(path));
        EXPECT_EQ(grid().textMatrix(1, 1), "");
        EXPECT_EQ(cDlg->scenarioPath(), "");
    }
    cBoxes.expect("Error loading Stimulus Scenario file.", kp::ui::IDOK, "Stimulus Controller", kError);
    EXPECT_FALSE(cDlg->LoadScenario(cDir.file("none.stc")));
    cBoxes.expect("Error saving Stimulus Scenario file.", kp::ui::IDOK, "Stimulus Controller", kError);
    EXPECT_FALSE(cDlg->SaveScenario(cDir.file("no/such/x.stc")));
    EXPECT_FALSE(fileExists(cDir.file("no/such/x.stc")));
}

TEST_F(ScenarioTest, AFailedSaveKeepsTheWindow)
{
    row(1, "RB0", "Set High");
    cBoxes.expect("Do you want to save the current scenario?", kp::ui::IDYES);
    cFiles.answer(cDir.file("no/such/x.stc"));
    cBoxes.expect("Error saving Stimulus Scenario file.", kp::ui::IDOK);
    click(IDC_EXIT);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB0");
    EXPECT_EQ(cIde->removeRequests(), 0);
}

TEST_F(ScenarioTest, StorageStreamOfAnEmptyWindow)
{
    // The module's version as a host reads it while the module is loaded.
    void *module = dlopen(binPath("Cadencer.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    ComPtr<kp::stg::IStorage> storage;
    ASSERT_EQ(kp::stg::createMemoryStorage(storage.put()), S_OK);
    ASSERT_EQ(cDlg->Save(storage.get(), 1), S_OK);
    dlclose(module);
    ComPtr<kp::stg::IStream> stream;
    ASSERT_EQ(storage->OpenStream(u"Cadencer", kp::stg::STGM_READ, stream.put()), S_OK);
    std::string bytes(1000, '\0');
    uint32_t read = 0;
    stream->Read(bytes.data(), 1000, &read);
    bytes.resize(read);
    ASSERT_EQ(bytes.size(), 138u);
    EXPECT_EQ(bytes.substr(4, 8), std::string("\x30\xF2\x00\x00\x7E\x00\x00\x00", 8));
    EXPECT_EQ(bytes.substr(12), "## Stimulus Control File: Do not edit!!\n## VERSION: 1.0.0.1\n## FORMAT:  v1.00.00\n"
                                "## DEVICE:  KX100A\n\n## SCLFILE\n\n\n## ASYNCH\n&\n");
    EXPECT_FALSE(cDlg->requiresSave());
}

TEST_F(ScenarioTest, StorageLoadRefusesBadStreamsAndASecondLoad)
{
    const std::string text = header() + "## SCLFILE\n\n\n## ASYNCH\nPin\nRB1\nToggle\n\n\n-1\n--\n&\n";
    row(1, "RB0", "Set High");
    // A stream shorter than its length: E_FAIL, the window as it was.
    ComPtr<kp::stg::IStorage> shortStream = storageWith(62000, text, static_cast<uint32_t>(text.size()) + 10);
    EXPECT_EQ(cDlg->Load(shortStream.get()), E_FAIL);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB0");
    EXPECT_EQ(cDlg->Load(shortStream.get()), CO_E_ALREADYINITIALIZED);
    EXPECT_EQ(cDlg->InitNew(shortStream.get()), CO_E_ALREADYINITIALIZED);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB0");
    cDlg->HandsOffStorage();

    // A tag outside 60001..69999 reads as empty text: the header message.
    ComPtr<kp::stg::IStorage> wrongTag = storageWith(59999, text, static_cast<uint32_t>(text.size()));
    cBoxes.expect("This file does not seem to be an Stimulus Scenario File.", kp::ui::IDOK);
    EXPECT_EQ(cDlg->Load(wrongTag.get()), E_FAIL);
    cDlg->HandsOffStorage();

    ComPtr<kp::stg::IStorage> good = storageWith(62000, text, static_cast<uint32_t>(text.size()));
    EXPECT_EQ(cDlg->Load(good.get()), S_OK);
    EXPECT_EQ(grid().textMatrix(1, 1), "RB1");
    EXPECT_EQ(grid().textMatrix(1, 2), "Toggle");
    EXPECT_FALSE(cDlg->requiresSave());
    EXPECT_EQ(cDlg->IsDirty(), S_FALSE);
}

} // namespace
