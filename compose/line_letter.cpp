#include "compose/line_letter.h"

#include "config/settings.h"
#include "pdf/writer.h"

namespace tuk {

namespace {

PictureBox pictureBox(const SettingsGroup& o, std::string_view file, std::string_view prefix) {
    const std::string p(prefix);
    return {o.text(file), o.number(p + "LEFT"), o.number(p + "TOP"), o.number(p + "WIDTH"),
            o.number(p + "HEIGHT")};
}

} // namespace

LineLetterLayout LineLetterLayout::fromOptions(const SettingsGroup& o) {
    LineLetterLayout l;
    l.logo = pictureBox(o, "headLOGO", "logo");
    l.address = pictureBox(o, "headADDR", "addr");
    l.textLeft = o.number("textHorOFFSET");
    l.textTop = o.number("textVerOFFSET");
    l.normalSpacing = o.number("textHSPACING");
    l.compressedSpacing = o.number("textLSPACING");
    l.fontName = o.text("textFontNAME");
    l.fontSize = o.number("textFontSIZE");
    return l;
}

double LineLetterLayout::beginLetterPage(pdf::pdfWRITER& writer) const {
    writer.BeginPage();
    drawPicture(writer, logo);
    drawPicture(writer, address);
    return textTop;
}

void LineLetterLayout::drawLine(pdf::pdfWRITER& writer, double y, std::string_view text) const {
    writer.setFONT(fontName, fontSize, 1, 0);
    writer.DrawText(textLeft, y, text, 1);
}

} // namespace tuk
