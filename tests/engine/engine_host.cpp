// engine_host.cpp - the engine tests' host.
#include "engine_host.h"

#include "platform/testhooks.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Drives the engine from the host's side and collects what it hands back, so that tests can
// compare it. A call such as record or mapInfo points a file-level pointer at a local collector,
// runs the engine, whose callbacks copy into that collector, and clears the pointer again; such
// calls must therefore not overlap. Reading needs initialize and an open first. The guard classes
// towards the end change process-wide platform state, and their destructors reset it.
fs::path tempFolder() {
    static const fs::path dir = [] {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        fs::path p = fs::temp_directory_path() / ("sepatext_engine_" + std::to_string(stamp));
        fs::create_directories(p);
        return p;
    }();
    return dir;
}

// The counter keeps names apart within a run, and the stamped folder keeps runs apart. No file is
// created here.
std::string newPath(const std::string& ext) {
    static std::atomic<int> counter{0};
    return (tempFolder() / ("t" + std::to_string(++counter) + ext)).string();
}

// Bytes behind a field's zero that the engine's reserve keeps in its buffer.
constexpr uint32_t FIELD_TAIL_CHECKED = 254;

// The collector the callbacks of the running call fill.
std::vector<ReceivedField>* g_fields = nullptr;
std::vector<FieldInfo>* g_infos = nullptr;

int16_t FAE_CALL receiveField(FieldValue* lpValue) {
    if (!g_fields)
        return 0;
    ReceivedField f;
    f.wFieldNum = lpValue->wFieldNum;
    f.lDataSize = lpValue->lDataSize;
    // lDataSize counts the closing zero, so a size of 4 gives 3 bytes of text. A size of 0 is
    // caught first, as the unsigned subtraction would wrap.
    f.text.assign(lpValue->lpText, lpValue->lDataSize ? lpValue->lDataSize - 1 : 0);
    f.bZeroAfter = lpValue->lDataSize && lpValue->lpText[lpValue->lDataSize - 1] == 0;
    f.bZeroTail = f.bZeroAfter;
    // For a size of 4 the zero is at offset 3 and this checks offsets 4 to 257. Without a closing
    // zero nothing behind the field is read.
    for (uint32_t i = 0; f.bZeroTail && i < FIELD_TAIL_CHECKED; ++i)
        f.bZeroTail = lpValue->lpText[lpValue->lDataSize + i] == 0;
    f.value = *lpValue;
    g_fields->push_back(f);
    return 0;
}

int16_t FAE_CALL receiveFieldInfo(FieldInfo* lpInfo) {
    if (g_infos)
        g_infos->push_back(*lpInfo);
    return 0;
}

int g_dialogs = 0;
std::vector<std::string> g_dialogTexts;

int countDialog(const char* lpszText, const char*, UINT) {
    ++g_dialogs;
    // A null text is kept as an empty string, so the list stays in step with the count.
    g_dialogTexts.emplace_back(lpszText ? lpszText : "");
    return IDIGNORE;
}

} // namespace

TempFile::TempFile(const std::string& bytes, const std::string& ext) : path_(newPath(ext)) {
    rewrite(bytes);
}

TempFile::~TempFile() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    fs::remove(path_, ec);
}

void TempFile::rewrite(const std::string& bytes) const {
    // Binary mode keeps line ends exactly as the test wrote them on Windows too.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFile::contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string TempFile::missingPath() {
    return newPath(".missing");
}

std::string RecordResult::str() const {
    std::string s;
    for (const ReceivedField& f : fields) {
        // Each entry adds at least a number and "=", so s is empty only before the first field,
        // even when texts are empty: "1=|2=x".
        if (!s.empty())
            s += '|';
        s += std::to_string(f.wFieldNum) + "=" + f.text;
    }
    return s;
}

EngineHost::EngineHost(std::string path, uint32_t lFormat)
    : api_(EngineApi::get()), path_(std::move(path)) {
    inst.lFaeId = 0x1234;
    // The spec borrows path_'s buffer, so path_ must stay unchanged while the engine may use the
    // spec.
    fileSpec.lpszFileName = path_.c_str();
    fileSpec.lFormat = lFormat;
}

EngineHost::~EngineHost() {
    // A test that puts its own value in lpContext must set it back to null before the host is
    // destroyed.
    if (inst.lpContext)
        api_.abort(&inst);
}

int16_t EngineHost::initialize(int32_t lDirection, int32_t lOption) {
    return api_.initialize(&inst, &fileSpec, lOption, lDirection);
}

int16_t EngineHost::mapInfo(bool bNames, std::vector<FieldInfo>* lpInfos) {
    map.wNamesInFirstRow = bNames ? 1 : 0;
    std::vector<FieldInfo> infos;
    g_infos = &infos;
    const int16_t status = api_.getMapInfo(&inst, receiveFieldInfo, &map);
    g_infos = nullptr;
    // Copied whatever the status, so a test can see the fields reported before a failure.
    if (lpInfos)
        *lpInfos = infos;
    return status;
}

RecordResult EngineHost::record(int16_t wMode, int16_t wRecord) {
    RecordResult r{};
    RecordRequest req{};
    req.lpfnReceiveField = receiveField;
    req.wMode = wMode;
    req.wRecord = wRecord;
    req.wPercent = -1;
    g_fields = &r.fields;
    r.status = api_.getRecord(&inst, &req);
    g_fields = nullptr;
    r.wPercent = req.wPercent;
    return r;
}

Rows EngineHost::readRest() {
    Rows rows;
    // The bound turns an engine that never reports the end into a test failure instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
        const RecordResult r = record(FAE_MODE_NEXT);
        if (r.status == END_OF_FILE) {
            EXPECT_TRUE(r.fields.empty());
            return rows;
        }
        EXPECT_EQ(r.status, 0);
        // EXPECT_EQ does not leave the function, so this return ends the loop and keeps the rows
        // read so far.
        if (r.status != 0)
            return rows;
        for (const ReceivedField& f : r.fields)
            EXPECT_TRUE(f.bZeroTail) << "bytes behind the text: " << f.text.substr(0, 40);
        rows.push_back(r.str());
    }
    ADD_FAILURE() << "no end of file";
    return rows;
}

Rows EngineHost::importAll(bool bNames, std::vector<FieldInfo>* lpInfos) {
    EXPECT_EQ(initialize(), 0);
    EXPECT_EQ(openForMap(), 0);
    EXPECT_EQ(mapInfo(bNames, lpInfos), 0);
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(open(), 0);
    Rows rows = readRest();
    EXPECT_EQ(close(), 0);
    return rows;
}

int16_t recognize(const std::string& path, uint32_t* lpFormat, FileSpec* lpSpecOut) {
    FaeInstance inst{};
    inst.lFaeId = 0x1234;
    FileSpec fileSpec{};
    fileSpec.lpszFileName = path.c_str();
    RecognizeReply reply{};
    reply.lpFileSpec = &fileSpec;
    // The caller's format code goes in as well as out; a null lpFormat passes 0.
    reply.lFormat = lpFormat ? *lpFormat : 0;
    const int16_t status = EngineApi::get().recognizeFile(&inst, &reply);
    // Nothing here would end a context left behind by recognition.
    EXPECT_EQ(inst.lpContext, nullptr);
    if (lpFormat)
        *lpFormat = reply.lFormat;
    if (lpSpecOut)
        *lpSpecOut = fileSpec;
    return status;
}

std::vector<std::string> names(const std::vector<FieldInfo>& infos) {
    std::vector<std::string> v;
    for (const FieldInfo& i : infos)
        v.emplace_back(i.szName);
    return v;
}

bool notHeld(const std::string& path) {
    // Share mode 0 makes the open fail while another handle is open. A missing file also gives
    // false, because of OPEN_EXISTING.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

void expectOneFileReport(int16_t wStatus, int32_t lLine, const std::string& path) {
    const auto reports = takeReports();
    // Leaves this function before reports[0] is touched when there is none; the calling test still
    // runs on.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.lKind, 1);
    EXPECT_EQ(reports[0].report.lStatus, wStatus);
    EXPECT_EQ(reports[0].report.lSourceLine, lLine);
    EXPECT_STREQ(reports[0].szSourceFile, "delimfae");
    EXPECT_EQ(std::string(reports[0].szFileName), path);
}

AnsiCodePage::AnsiCodePage(unsigned uCodePage) {
    if (GetACP() != uCodePage)
        bSet_ = platformTestSetAnsiCodePage(uCodePage);
    // Asks for the page in effect, so a page that was already right counts as active while bSet_
    // stays false and the destructor changes nothing.
    bActive_ = GetACP() == uCodePage;
}

AnsiCodePage::~AnsiCodePage() {
    if (bSet_)
        platformTestSetAnsiCodePage(0);
}

void forEachAnsiCodePage(const std::function<void(unsigned uCodePage)>& body) {
    bool bRan = false;
    for (const unsigned uCodePage : {1252u, 932u}) {
        // Destroyed at the end of each round, so a page set for 1252 is reset before 932 is tried.
        AnsiCodePage cp(uCodePage);
        if (!cp.active())
            continue;
        SCOPED_TRACE("ANSI code page " + std::to_string(uCodePage));
        body(uCodePage);
        bRan = true;
    }
    if (!bRan) {
        SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
        body(GetACP());
    }
}

InjectedFault::InjectedFault() {
    // Drops faults left armed earlier, so only those armed from here on can fire.
    platformTestClearFaults();
}
InjectedFault::~InjectedFault() {
    platformTestClearFaults();
}
bool InjectedFault::supported() {
    return platformTestFaultsSupported();
}

void InjectedFault::arm(int op, uint32_t nth, uint32_t dwError) {
    ASSERT_TRUE(platformTestInjectFault(static_cast<PlatformFaultOp>(op), nth, dwError));
}

ThreadsSetting::ThreadsSetting(const char* lpszValue) {
    platformTestSetEnvironment("SEPATEXT_THREADS", lpszValue);
}
ThreadsSetting::~ThreadsSetting() {
    platformTestSetEnvironment("SEPATEXT_THREADS", nullptr);
}

QuietDialogs::QuietDialogs() {
    // Reset before the hook goes in; the results stay readable after the guard is gone, until the
    // next one is made.
    g_dialogs = 0;
    g_dialogTexts.clear();
    platformTestSetMessageBoxHook(countDialog);
}

QuietDialogs::~QuietDialogs() {
    platformTestSetMessageBoxHook(nullptr);
}
int QuietDialogs::count() {
    return g_dialogs;
}
std::vector<std::string> QuietDialogs::texts() {
    return g_dialogTexts;
}
