/*
 * Decodes a reminder page answer with simdjson, following the same lenient rules as Qt's JSON
 * readers. SimdObjectReader offers the same string, boolean, integer, array and object readers as
 * QtObjectReader, so ReminderDecoding::reminder can read each item through it. decode checks the
 * envelope's code, msg and data in turn, and pageOf then walks data.list item by item. When the
 * body breaks any rule the fast path needs, the result is nothing rather than a partial page.
 */
#include "service/ReminderDecoding.h"
#include "service/ReminderRecords.h"

#include <simdjson.h>

#include <cmath>
#include <string_view>

namespace tokala {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Borrows the Latin-1 bytes without copying. For ASCII names such as "list" and "code", these
// equal the UTF-8 bytes that simdjson compares against.
std::string_view keyOf(QLatin1StringView key)
{
    return {key.data(), size_t(key.size())};
}

// Copies into a QString because simdjson's string views point into the parser's buffers, and those
// end with the local parser in decode.
QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// json::asInteger for simdjson's numbers: a whole number in the signed 64-bit range, however it
// is written (Qt keeps integer literals exactly and reads the rest as doubles).
std::optional<qint64> integerOf(const element &value)
{
    switch (value.type()) {
    case element_type::INT64:
        return int64_t(value.get_int64());
    case element_type::DOUBLE: {
        const double number = double(value.get_double());
        // 2^63 is exact as a double while 2^63−1 is not, so >= limit shuts out values that would
        // overflow, and -2^63 itself fits. Example: 1e3 gives 1000, while 2.5 and 1e19 give
        // nothing.
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (!std::isfinite(number) || number != std::trunc(number) || number < -limit
            || number >= limit)
            return std::nullopt;
        return qint64(number);
    }
    default: // UINT64 lies above the signed range; anything else is no number
        return std::nullopt;
    }
}

// The lenient readers over one simdjson object. With a key given twice the last one counts, as
// with Qt's parser.
class SimdObjectReader final
{
public:
    explicit SimdObjectReader(simdjson::dom::object object)
        : m_object(object)
    { }

    [[nodiscard]] std::optional<element> field(QLatin1StringView key) const
    {
        const std::string_view wanted = keyOf(key);
        std::optional<element> found;
        // Scans every member without stopping, so {"id":"a","id":"b"} gives "b". Each lookup is
        // one pass over the object.
        for (const simdjson::dom::key_value_pair field : m_object) {
            if (field.key == wanted)
                found = field.value;
        }
        return found;
    }

    [[nodiscard]] std::optional<QString> string(QLatin1StringView key) const
    {
        const std::optional<element> value = field(key);
        // A null or wrongly typed value reads the same as a missing key.
        if (!value || !value->is_string())
            return std::nullopt;
        return textOf(std::string_view(value->get_string()));
    }
    [[nodiscard]] std::optional<bool> boolean(QLatin1StringView key) const
    {
        const std::optional<element> value = field(key);
        if (!value || !value->is_bool())
            return std::nullopt;
        return bool(value->get_bool());
    }
    [[nodiscard]] std::optional<qint64> integer(QLatin1StringView key) const
    {
        const std::optional<element> value = field(key);
        return value ? integerOf(*value) : std::nullopt;
    }
    [[nodiscard]] std::optional<QList<qint64>> integerArray(QLatin1StringView key) const
    {
        const std::optional<element> value = field(key);
        if (!value || !value->is_array())
            return std::nullopt;
        QList<qint64> numbers;
        for (const element item : value->get_array()) {
            const std::optional<qint64> number = integerOf(item);
            // One bad element, such as 1.5 or "3", refuses the whole array rather than being
            // skipped.
            if (!number)
                return std::nullopt;
            numbers.append(*number);
        }
        return numbers;
    }
    [[nodiscard]] std::optional<QStringList> stringArray(QLatin1StringView key) const
    {
        const std::optional<element> value = field(key);
        if (!value || !value->is_array())
            return std::nullopt;
        QStringList texts;
        for (const element item : value->get_array()) {
            if (!item.is_string())
                return std::nullopt;
            texts.append(textOf(std::string_view(item.get_string())));
        }
        return texts;
    }
    [[nodiscard]] std::optional<SimdObjectReader> object(QLatin1StringView key) const
    {
        const std::optional<element> value = field(key);
        if (!value || !value->is_object())
            return std::nullopt;
        return SimdObjectReader(value->get_object());
    }

private:
    simdjson::dom::object m_object;
};

// The page, or nothing when a rule would fail somewhere (left to the general path).
std::optional<ReminderPage> pageOf(const SimdObjectReader &data)
{
    const std::optional<element> list = data.field(QLatin1StringView("list"));
    if (!list || !list->is_array())
        return std::nullopt;
    const simdjson::dom::array elements = list->get_array();
    ReminderPage page;
    page.list.reserve(qsizetype(elements.size()));
    for (const element item : elements) {
        // A non-object item, or one without a string id, refuses the whole page; no item is
        // skipped.
        if (!item.is_object())
            return std::nullopt;
        const SimdObjectReader object(item.get_object());
        std::optional<QString> id = object.string(ReminderKeys::id);
        if (!id)
            return std::nullopt;
        page.list.append(ReminderDecoding::reminder(object, std::move(*id)));
    }
    // A missing or non-boolean hasMore counts as the last page.
    page.hasMore = data.boolean(QLatin1StringView("hasMore")).value_or(false);
    return page;
}

} // namespace

std::optional<APIEnvelope<ReminderPage>> FastEnvelopeDecoder<ReminderPage>::decode(
    const QByteArray &body)
{
    // A parser of its own for each answer: its buffers are about three times the body, and a
    // program that parses a page every few minutes should not keep them between pages.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body.constData(), size_t(body.size())).get(root) != simdjson::SUCCESS
        || !root.is_object())
        return std::nullopt;
    const SimdObjectReader envelope(root.get_object());

    const std::optional<element> code = envelope.field(QLatin1StringView("code"));
    const std::optional<qint64> codeNumber = code ? integerOf(*code) : std::nullopt;
    // code is required and must be a whole number, so "0" as a string or a missing code refuses
    // the body.
    if (!codeNumber)
        return std::nullopt;
    APIEnvelope<ReminderPage> answer {*codeNumber, std::nullopt, std::nullopt};

    const std::optional<element> msg = envelope.field(QLatin1StringView("msg"));
    // msg may be absent or null; a number or any other non-string refuses the body.
    if (msg && !msg->is_null()) {
        if (!msg->is_string())
            return std::nullopt;
        answer.msg = textOf(std::string_view(msg->get_string()));
    }

    const std::optional<element> data = envelope.field(QLatin1StringView("data"));
    // Without data, or with data null, the envelope still returns with its code and msg and no
    // page.
    if (!data || data->is_null())
        return answer;
    if (!data->is_object())
        return std::nullopt;
    std::optional<ReminderPage> page = pageOf(SimdObjectReader(data->get_object()));
    if (!page)
        return std::nullopt;
    answer.data = std::move(*page);
    return answer;
}

} // namespace tokala
