#include "driver/frontend.hpp"

#include "common/utils.hpp"
#include "driver/outputs.hpp"
#include "platform/dosfile.hpp"

std::string readHtmlBytes(std::string_view fileName, Diagnostics& diag) {
    refuseIrregularFile(fileName, diag);
    DosFilePtr file(dosOpen(fileName, DosMode::Read));
    if (file == nullptr) diag.fileError("Inputfile not found!");
    std::string bytes;
    if (dosReadAll(file.get(), bytes) != 0) readError(fileName, diag);
    if (dosClose(file.release()) != 0) diag.fileError("Inputfile not closed");
    return bytes;
}

Html5Translation translateDocument(std::string_view bytes, std::string_view fileName, const DocumentNames& document,
                                   Diagnostics& diag, bool outline, Html5Pictures* pictures) {
    Html5Options options;
    options.outline = outline;
    options.pictures = pictures;
    options.documentName.assign(document.name.view());
    options.maxColumns = document.SpaltenMax;
    options.addresses = document.addresses;
    Html5Translation translation = translateHtml5(bytes, options);
    if (translation.noText) diag.fileError(std::string(fileName) + " is not an HTML document");
    for (const Html5Note& note : translation.notes) diag.warningAt(note.line, note.message);
    return translation;
}

void writeTranslation(std::string_view fileName, std::string_view document, Diagnostics& diag) {
    refuseUnwritableFolder(fileName, diag);
    DosNameLock lock;
    lockOutput(fileName, &lock, "can not create translation file", diag);
    DosFilePtr file(dosOpen(fileName, DosMode::Write));
    if (file == nullptr) diag.fileError("can not create translation file");
    dosWrite(file.get(), document);
    if (dosClose(file.release()) != 0) diag.fileError("can not close translation file");
}

bool PagePictures::picture(std::string_view source, unsigned width, unsigned height, std::string& key,
                           std::string& warning) {
    const PictureResult r = set_.translate({page_, source, width, height}, key);
    if (r.fault == PictureFault::None) return true;
    warning = pictureWarning(r, source);
    return false;
}
