/*
 * Translates between QVariant values and libmpv's mpv_node trees in both directions. Building
 * walks the value recursively: numbers and flags go straight into the node, while texts, arrays
 * and list headers go into the builder's deques, which the nodes point into. Reading back copies
 * texts and containers out, so the resulting QVariant does not depend on the node's memory.
 */
#include "mpv_node.h"

#include <QVariantList>
#include <QVariantMap>

// The returned pointer lasts because appending to a deque leaves its existing elements where they
// are, and a stored text is not changed afterwards.
const char *MpvNodeBuilder::keep(const QByteArray &text)
{
    m_texts.push_back(text);
    return m_texts.back().constData();
}

void MpvNodeBuilder::build(mpv_node &node, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = value.toBool() ? 1 : 0;
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value.toLongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = value.toDouble();
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList items = value.toList();
        // The vector gets its full size before the children are built, so values.data() stays put.
        // Nested lists append to m_values during the loop, which keeps this reference valid. For
        // [1, [2, 3]] the inner header enters m_lists first, then the outer one.
        m_values.emplace_back(items.size());
        std::vector<mpv_node> &values = m_values.back();
        for (qsizetype i = 0; i < items.size(); ++i)
            build(values[size_t(i)], items[i]);
        m_lists.push_back({int(values.size()), values.data(), nullptr});
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &m_lists.back();
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap items = value.toMap();
        m_values.emplace_back(items.size());
        m_keys.emplace_back(items.size());
        std::vector<mpv_node> &values = m_values.back();
        std::vector<char *> &keys = m_keys.back();
        size_t i = 0;
        for (auto it = items.cbegin(); it != items.cend(); ++it, ++i) {
            // Keys and values are paired by index, as libmpv expects of a map.
            keys[i] = const_cast<char *>(keep(it.key().toUtf8()));
            build(values[i], it.value());
        }
        m_lists.push_back({int(values.size()), values.data(), keys.data()});
        node.format = MPV_FORMAT_NODE_MAP;
        node.u.list = &m_lists.back();
        return;
    }
    // Other types are sent as their text; an invalid QVariant becomes an empty string.
    default:
        node.format = MPV_FORMAT_STRING;
        node.u.string = const_cast<char *>(keep(value.toString().toUtf8()));
        return;
    }
}

QVariant mpvNodeToVariant(const mpv_node *node)
{
    if (!node)
        return {};
    switch (node->format) {
    case MPV_FORMAT_STRING:
    case MPV_FORMAT_OSD_STRING:
        return QString::fromUtf8(node->u.string);
    case MPV_FORMAT_FLAG:
        return bool(node->u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node->u.int64);
    case MPV_FORMAT_DOUBLE:
        return node->u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node->u.list->num; ++i)
            list.append(mpvNodeToVariant(&node->u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node->u.list->num; ++i)
            map.insert(QString::fromUtf8(node->u.list->keys[i]),
                       mpvNodeToVariant(&node->u.list->values[i]));
        return map;
    }
    // Formats not listed, including MPV_FORMAT_NONE, give an invalid QVariant.
    default:
        return {};
    }
}
