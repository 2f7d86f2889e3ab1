// Workbook files: the frame Save writes, the header check with its four
// messages, the version dispatch, the save question; and the storage stream
// that keeps the workbook's path.

#include "BuilderFixture.h"

#include "ByteCodec.h"
#include "ModuleVersion.h"

#include "kyplat/MemoryStorage.h"

#include "com/Text16.h"
#include "stg/Storage.h"
#include "ui/Ui.h"

#include <fstream>

namespace {

using namespace kytest;
using namespace ky::stim;
using namespace kp::com;

constexpr uint32_t kError = kp::ui::MB_OK | kp::ui::MB_ICONERROR;
constexpr uint32_t kQuestion3 = kp::ui::MB_YESNOCANCEL | kp::ui::MB_ICONQUESTION;

class WorkbookTest : public BuilderTest
{
protected:
    std::string streamBytes(kp::stg::IStorage &storage)
    {
        ComPtr<kp::stg::IStream> stream;
        EXPECT_EQ(storage.OpenStream(CWavequillDlg::kStreamName, kp::stg::STGM_READ, stream.put()), S_OK);
        if (!stream)
            return {};
        std::string bytes(4096, '\0');
        uint32_t read = 0;
        stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &read);
        bytes.resize(read);
        return bytes;
    }
    ComPtr<kp::stg::IStorage> storageWith(uint32_t tag, uint32_t length, const std::string &path)
    {
        unsigned char header[12] = {1, 2, 3, 4};
        putLe32(header + 4, tag);
        putLe32(header + 8, length);
        ComPtr<kp::stg::IStorage> storage = kytest::memoryStorageWith(
            CWavequillDlg::kStreamName, std::string(reinterpret_cast<const char *>(header), 12) + path);
        EXPECT_TRUE(storage);
        return storage;
    }
};

TEST_F(WorkbookTest, SaveWritesTheFrameAndEverySectionInTabOrder)
{
    make();
    giveContent(0);
    page(2).lines = {"CLK1", "", "--"};
    const std::string path = cDir.file("bench.wqk");
    cFiles.answer(path);
    click(IDC_SAVE_WORKBOOK);
    ASSERT_EQ(cFiles.requests().size(), 1u);
    const kp::ui::FileDialogRequest &request = cFiles.requests()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.initialFolder, cDir.path());
    EXPECT_EQ(request.defaultExtension, "wqk");
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_EQ(request.filters[0].first, "Ordenmark Workbook Files (*.wqk)");
    EXPECT_EQ(readFile(path),
              crlf({"## Wavequill Setup File: Do not edit!!", "## VERSION: " + ky::stim::ModuleFileVersionText("Wavequill.dll"),
                    "## FORMAT:  v1.20.50", "## DEVICE:  KX100A", "", "## PINREGACTIONS", "x", "&",
                    "## ADVPINREGACTIONS", "&", "## CLOCK", "CLK1", "", "--", "&", "## STIMULUSFILE", "&",
                    "## RESPONSEFILE", "&"}));
    EXPECT_EQ(dlg().workbookPath(), path);
    EXPECT_EQ(dlg().defaultSclPath(), cDir.file("bench.scl"));
    EXPECT_EQ(cIde->titles().back(), path.substr(0, 1) + "..." + "/bench.wqk");
    EXPECT_EQ(cIde->notifications(), 1);

    // With a path, Save writes again without a dialog.
    page(0).lines = {"y"};
    click(IDC_SAVE_WORKBOOK);
    EXPECT_EQ(cFiles.requests().size(), 1u);
    EXPECT_NE(readFile(path).find("## PINREGACTIONS\r\ny\r\n&\r\n"), std::string::npos);
    EXPECT_EQ(cIde->notifications(), 2);
}

TEST_F(WorkbookTest, SaveWithNothingOrToAnUnwritablePlace)
{
    make();
    cBoxes.expect("Nothing to save. Please define something first.", kp::ui::IDOK, "Ordenmark",
                  kp::ui::MB_OK | kp::ui::MB_ICONINFORMATION);
    click(IDC_SAVE_WORKBOOK);
    EXPECT_TRUE(cFiles.requests().empty());

    giveContent(1);
    const std::string path = cDir.file("missing/bench.wqk");
    cFiles.answer(path);
    cBoxes.expect("Error saving Ordenmark Workbook.", kp::ui::IDOK, "Ordenmark", kError);
    click(IDC_SAVE_WORKBOOK);
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(cIde->notifications(), 0);
}

TEST_F(WorkbookTest, EachHeaderFaultShowsItsMessageAndChangesNothing)
{
    make();
    giveContent(0);
    const std::string kept = cDir.file("kept.wqk");
    cFiles.answer(kept);
    click(IDC_SAVE_WORKBOOK);
    struct Fault
    {
        std::string file;
        const char *message;
    } faults[] = {
        {writeWorkbook("a.wqk", "KX100A", "v1.20.50", "") , nullptr},
        {writeWorkbook("other.wqk", "KX100B"), "The device in Ordenmark Workbook File does not match the current device selected."},
        {writeWorkbook("old.wqk", "KX100A", "v1.00.00"), "Incompatible Ordenmark Workbook File format."},
        {writeWorkbook("new.wqk", "KX100A", "v1.20.51"), "Incompatible Ordenmark Workbook File format."},
        {writeWorkbook("case.wqk", "kx100a"), "The device in Ordenmark Workbook File does not match the current device selected."},
    };
    // The first is no workbook at all.
    writeFile(faults[0].file, "## Wavequill Setup File\r\n");
    faults[0].message = "This file does not seem to be an Ordenmark Workbook File.";
    for (const Fault &fault : faults) {
        cFiles.answer(fault.file);
        cBoxes.expect("Loading will overwrite existing workbook. OK to proceed?", kp::ui::IDOK, "Ordenmark",
                      kp::ui::MB_OKCANCEL | kp::ui::MB_ICONQUESTION);
        cBoxes.expect(fault.message, kp::ui::IDOK, "Ordenmark", kError);
        click(IDC_LOAD_WORKBOOK);
        EXPECT_EQ(dlg().workbookPath(), kept) << fault.file;
        EXPECT_EQ(dlg().defaultSclPath(), cDir.file("kept.scl")) << fault.file;
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(page(i).sectionsFound, 0) << fault.file;
            EXPECT_EQ(page(i).clears, 0) << fault.file;
        }
    }
    // A file that cannot be opened is refused the same way.
    cFiles.answer(cDir.file("none.wqk"));
    cBoxes.expect("Loading will overwrite existing workbook. OK to proceed?", kp::ui::IDOK);
    cBoxes.expect("Error loading Ordenmark Workbook.", kp::ui::IDOK, "Ordenmark", kError);
    click(IDC_LOAD_WORKBOOK);
    EXPECT_EQ(dlg().workbookPath(), kept);
}

TEST_F(WorkbookTest, FormatsDispatchToThePagesThatReadThem)
{
    make();
    const std::string sections = crlf({"## PINREGACTIONS", "cyc", "&", "## ADVPINREGACTIONS", "&", "## CLOCK", "c", "&",
                                       "## STIMULUSFILE", "&", "## RESPONSEFILE", "r", "&"});
    // Empty lines before the header lines are skipped.
    const std::string current = writeWorkbook("now.wqk", "KX100A", "v1.20.00", sections);
    cFiles.answer(current);
    click(IDC_LOAD_WORKBOOK);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(page(i).formats, std::vector<std::string>{"v1.20.00"}) << i;
    EXPECT_EQ(page(0).loaded, std::vector<std::string>{"cyc"});
    EXPECT_EQ(page(4).loaded, std::vector<std::string>{"r"});
    EXPECT_EQ(dlg().workbookPath(), current);
    EXPECT_EQ(cIde->titles().back(), current.substr(0, 1) + ".../now.wqk");

    // Up to v1.10.00: a configuration block first, no first-page section.
    const std::string old = writeWorkbook("old.wqk", "KX100A", "v1.10.00",
                                          crlf({"junk", "## CONFIG", "## CLOCK", "&", "## ADVPINREGACTIONS", "&", "## CLOCK", "o", "&",
                                                 "## STIMULUSFILE", "&", "## RESPONSEFILE", "&"}));
    cFiles.answer(old);
    cBoxes.expect("Loading will overwrite existing workbook. OK to proceed?", kp::ui::IDOK);
    click(IDC_LOAD_WORKBOOK);
    EXPECT_EQ(page(0).formats.size(), 1u);
    EXPECT_EQ(page(2).formats.back(), "v1.10.00");
    EXPECT_EQ(page(2).loaded, std::vector<std::string>{"o"});
}

TEST_F(WorkbookTest, PromptSaveAnswersAndAFailedSaveCancels)
{
    make();
    EXPECT_EQ(dlg().PromptSave(true), CWavequillDlg::kAnswerSaved); // nothing to save: no question
    giveContent(3);
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDNO, "Ordenmark", kQuestion3);
    EXPECT_EQ(dlg().PromptSave(true), CWavequillDlg::kAnswerNo);
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDCANCEL);
    EXPECT_EQ(dlg().PromptSave(true), CWavequillDlg::kAnswerCancel);
    // Yes without a path: the save dialog, cancelled.
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDYES);
    EXPECT_EQ(dlg().PromptSave(true), CWavequillDlg::kAnswerCancel);
    EXPECT_TRUE(cFiles.requests().back().initialFolder.empty());
    // A save that fails keeps the caller from emptying the pages.
    const std::string bad = cDir.file("no/such/dir.wqk");
    cFiles.answer(bad);
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDYES);
    cBoxes.expect("Error saving Ordenmark Workbook.", kp::ui::IDOK);
    EXPECT_EQ(dlg().QueryClose(), S_FALSE);
    EXPECT_TRUE(dlg().promptOnClose());
    EXPECT_EQ(page(3).clears, 0);
    // Yes with a path saves there and lets the window close.
    const std::string good = cDir.file("good.wqk");
    ASSERT_TRUE(dlg().SaveWorkbook(good));
    cBoxes.expect("Do you want to save the current SCL workbook " + good + "?", kp::ui::IDYES);
    EXPECT_EQ(dlg().QueryClose(), S_OK);
    EXPECT_FALSE(dlg().promptOnClose());
    EXPECT_EQ(dlg().QueryClose(), S_OK); // asked once only
}

TEST_F(WorkbookTest, StorageKeepsTheWorkbookPath)
{
    make();
    const std::string path = writeWorkbook("loaded.wqk");
    cFiles.answer(path);
    click(IDC_LOAD_WORKBOOK);
    ASSERT_EQ(dlg().workbookPath(), path);
    ComPtr<kp::stg::IStorage> storage;
    ASSERT_EQ(kp::stg::createMemoryStorage(storage.put()), S_OK);
    ASSERT_EQ(dlg().Save(storage.get(), 1), S_OK);
    const std::string bytes = streamBytes(*storage);
    ASSERT_EQ(bytes.size(), 12 + path.size());
    EXPECT_EQ(bytes.substr(4, 4), std::string("\xE8\xFD\x00\x00", 4));
    EXPECT_EQ(getLe32(reinterpret_cast<const unsigned char *>(bytes.data()) + 8), path.size());
    EXPECT_EQ(bytes.substr(12), path);

    // No path and no content: a stream of 12 bytes, length 0.
    release();
    make();
    ASSERT_EQ(kp::stg::createMemoryStorage(storage.put()), S_OK);
    ASSERT_EQ(dlg().Save(storage.get(), 1), S_OK);
    EXPECT_EQ(streamBytes(*storage), std::string("\0\0\0\0\xE8\xFD\0\0\0\0\0\0", 12));
}

TEST_F(WorkbookTest, StorageLoadTakesThePathOnlyFromAGoodStream)
{
    const std::string path = writeWorkbook("stored.wqk", "KX100A", "v1.20.50", sectionsWithClock({"s"}));
    struct Case
    {
        uint32_t tag, length;
        std::string path;
        HRESULT result;
        std::string title;
    } cases[] = {
        {65000, static_cast<uint32_t>(path.size()), path, S_OK, path.substr(0, 1) + ".../stored.wqk"},
        {59999, static_cast<uint32_t>(path.size()), path, E_FAIL, "[Untitled]"},
        {65000, 261, std::string(261, 'a'), E_FAIL, "[Untitled]"},
        {65000, 40, "short", E_FAIL, "[Untitled]"},
        {65000, 0, "", E_FAIL, "[Untitled]"},
    };
    for (const Case &c : cases) {
        release();
        page(2).sectionsFound = 0;
        make();
        ComPtr<kp::stg::IStorage> storage = storageWith(c.tag, c.length, c.path);
        EXPECT_EQ(dlg().Load(storage.get()), c.result) << c.tag << " " << c.length;
        EXPECT_EQ(cIde->titles().back(), c.title) << c.tag << " " << c.length;
        EXPECT_EQ(page(2).sectionsFound, c.result == S_OK ? 1 : 0);
        EXPECT_EQ(dlg().Load(storage.get()), CO_E_ALREADYINITIALIZED);
        EXPECT_EQ(dlg().InitNew(storage.get()), CO_E_ALREADYINITIALIZED);
    }
    // A storage without the stream changes nothing.
    release();
    make();
    ComPtr<kp::stg::IStorage> empty;
    ASSERT_EQ(kp::stg::createMemoryStorage(empty.put()), S_OK);
    EXPECT_EQ(dlg().Load(empty.get()), S_OK);
}

TEST_F(WorkbookTest, StorageLoadBeforeInitializeIsDeferredOnce)
{
    const std::string path = writeWorkbook("later.wqk", "KX100A", "v1.20.50", sectionsWithClock({"d"}));
    cDlg = nullptr;
    make(true, false);
    ComPtr<kp::stg::IStorage> storage = storageWith(65000, static_cast<uint32_t>(path.size()), path);
    EXPECT_EQ(dlg().Load(storage.get()), S_OK);
    EXPECT_EQ(page(2).sectionsFound, 0);
    initialize();
    EXPECT_EQ(page(2).sectionsFound, 1);
    EXPECT_EQ(page(2).loaded, std::vector<std::string>{"d"});
    EXPECT_EQ(cIde->titles().back(), path.substr(0, 1) + ".../later.wqk");
    EXPECT_EQ(dlg().workbookPath(), path);
    // A second Initialize loads nothing and makes no new pages.
    initialize();
    EXPECT_EQ(page(2).sectionsFound, 1);
    EXPECT_EQ(page(2).stimCtrlSets, 2);
}

// A storage whose streams cannot be created.
class FullStorageImpl : public kp::stg::IStorage
{
public:
    HRESULT CreateStream(const char16_t *, uint32_t, kp::stg::IStream **stream) override
    {
        *stream = nullptr;
        return STG_E_ACCESSDENIED;
    }
    HRESULT OpenStream(const char16_t *, uint32_t, kp::stg::IStream **stream) override
    {
        *stream = nullptr;
        return STG_E_FILENOTFOUND;
    }
};
using FullStorage = ComObject<FullStorageImpl, kp::stg::IStorage>;

TEST_F(WorkbookTest, SaveReturnsTheStreamCreationFailure)
{
    make();
    ComPtr<FullStorage> storage = FullStorage::create();
    EXPECT_EQ(dlg().Save(storage.get(), 1), STG_E_ACCESSDENIED);
    EXPECT_EQ(dlg().Save(nullptr, 1), E_POINTER);
}

TEST_F(WorkbookTest, StorageSaveOffersToSaveAnUnnamedWorkbookFirst)
{
    make();
    giveContent(4);
    const std::string path = cDir.file("named.wqk");
    cBoxes.expect("Do you want to save the current SCL workbook?", kp::ui::IDYES, "Ordenmark",
                  kp::ui::MB_YESNO | kp::ui::MB_ICONQUESTION);
    cFiles.answer(path);
    ComPtr<kp::stg::IStorage> storage;
    ASSERT_EQ(kp::stg::createMemoryStorage(storage.put()), S_OK);
    ASSERT_EQ(dlg().Save(storage.get(), 1), S_OK);
    EXPECT_EQ(streamBytes(*storage).substr(12), path);
    EXPECT_FALSE(dlg().promptOnClose());
    EXPECT_TRUE(fileExists(path));
}

} // namespace
