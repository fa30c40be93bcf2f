// Page count, MediaBox and rotation of a PDF file through poppler's C++
// interface: the only use of a PDF parser in the module. Poppler's messages
// are silenced; one lock keeps its calls apart.
#include "pdf_internal.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

namespace yx::pdf {
namespace {

std::mutex g_parser;

void Quiet(const std::string &, void *) {}

} // namespace

int PdfPageBox(const char *pszFile, int nPage, PdfPage &out) {
    if (!pszFile) return YX_ERR_PARAMETER;
    std::lock_guard<std::mutex> lock(g_parser);
    static const bool silenced = (poppler::set_debug_error_function(Quiet, nullptr), true);
    (void)silenced;
    std::unique_ptr<poppler::document> doc;
    try {
        doc.reset(poppler::document::load_from_file(pszFile, "", ""));
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    if (!doc || doc->is_locked()) return YX_ERR_FORMAT;
    const int pages = doc->pages();
    if (pages <= 0) return YX_ERR_FORMAT;
    const int index = std::clamp(nPage, 1, pages) - 1;
    std::unique_ptr<poppler::page> page(doc->create_page(index));
    if (!page) return YX_ERR_FORMAT;
    const poppler::rectf box = page->page_rect(poppler::media_box);
    out.nPages = pages;
    out.x1 = box.left();
    out.y1 = box.top();
    out.x2 = box.right();
    out.y2 = box.bottom();
    const auto o = page->orientation();
    out.bTurned = o == poppler::page::landscape || o == poppler::page::seascape;
    return YX_OK;
}

} // namespace yx::pdf
