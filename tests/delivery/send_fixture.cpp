/*
 * Sets up the sending fixture. The constructor gives the main options their defaults plus a sender
 * and a per-minute limit of 0, and places the register in the run folder. addLetter appends a row
 * and writes that letter's file, whose bytes letterBytes derives from the row index. writeRegister
 * and readBack use the real register code, and everythingWritten joins every file in the three
 * temp folders.
 */
#include "send_fixture.h"

#include "common/cp1252.h"
#include "compose/run_frame.h"
#include "config/options.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tuk::test {

SendFixture::SendFixture() {
    defineMainOptions(ctx.options);
    ctx.options.reset({});
    ctx.options.at("mittente").text = "Ufficio Crediti <crediti@brix.test>";
    ctx.options.at("limiteMINUTO").number = 0;
    reg.file = run.folder() + "DI_2026-03-05_142501_000000_invii.csv";
}

size_t SendFixture::addLetter(Channel channel, const std::string& address, const std::string& name) {
    const size_t i = reg.rows.size();
    RegisterRow row;
    // Codes follow the row index: row 0 gets 000120, row 1 gets 000121.
    row.code = "000" + std::to_string(120 + i);
    row.name = name;
    row.file = "DI_2026-03-05_142501_" + nameTag(name) + "_" + row.code + ".pdf";
    row.channel = channel;
    row.address = address;
    row.state = channel == Channel::Paper ? DeliveryState::Paper : DeliveryState::ToSend;
    reg.rows.push_back(row);
    // The letter file is written in the run folder under the row's file name.
    run.write(row.file, letterBytes(i));
    return i;
}

std::string SendFixture::letterBytes(size_t row) const {
    std::string bytes = "%PDF-1.3\n% letter " + std::to_string(row) + "\r\n.\r\n..\n.\r\n";
    // 768 bytes of (i*7+row) & 0xFF. Since 7 and 256 share no factor, each run of 256 covers every
    // byte value, and the row index shifts them so every letter differs.
    for (int i = 0; i < 256 * 3; ++i)
        bytes += static_cast<char>((i * 7 + static_cast<int>(row)) & 0xFF);
    return bytes + "\r\n.\r\n%%EOF\n";
}

void SendFixture::writeRegister() const {
    // A failed ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(tuk::writeRegister(reg));
}

Register SendFixture::readBack() const {
    const RegisterRead read = readRegister(reg.file);
    // EXPECT rather than ASSERT, so the rows read are returned even when the status is wrong.
    EXPECT_EQ(read.status, RegisterStatus::Read);
    return read.reg;
}

std::string SendFixture::everythingWritten() const {
    std::string all;
    for (const TempDir* dir : {&run, &user, &program})
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir->path()))
            if (e.is_regular_file()) all += readFile(e.path());
    return all;
}

} // namespace tuk::test
