// The catalogue cache reader. Its fast reader of this program's own form and its general
// reader must agree whenever the fast one answers on a JSON text; and what it reads, written
// again, is read back equal, by the fast reader.
#include <simdjson.h>

#include "catalog_cache.h"
#include "fuzz_support.h"

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(20, 15, 30));

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::useTestTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray text = fuzzsupport::bytesOf(data, size);
    // Both ways the reader takes a text: in place when it has room after it, else copied.
    if (size % 2)
        text.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));

    const auto own = catalogcache::detail::decodeOwnForm(text, kNow);
    const auto general = catalogcache::detail::decodeGeneral(text, kNow);
    if (own && *own != general) {
        // The fast reader does not check text it has no need to read (simdjson's on-demand
        // parser): it may take a text that is not JSON at all, but never read a JSON text
        // differently from the general reader.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        FUZZ_CHECK(parser.parse(text.constData(), size_t(text.size()), true).get(root) !=
                   simdjson::SUCCESS);
    }
    QDateTime savedAt;
    const std::optional<CatalogSnapshot> lists = catalogcache::decode(text, kNow, &savedAt);
    FUZZ_CHECK(savedAt.isValid() == lists.has_value());
    if (!lists)
        return 0;

    const QByteArray written = catalogcache::encode(*lists, kNow.addSecs(-60));
    const auto again = catalogcache::detail::decodeOwnForm(written, kNow);
    FUZZ_CHECK(again && *again && **again == *lists);
    FUZZ_CHECK(catalogcache::decode(written, kNow) == lists);
    return 0;
}
