#pragma once

#include <QByteArray>
#include <QVariant>

#include <mpv/client.h>

#include <deque>
#include <vector>

// A libmpv node tree built from a QVariant (text, number, flag, list, map), with its storage
// kept alive for as long as this object lives.
class MpvNodeBuilder {
public:
    explicit MpvNodeBuilder(const QVariant &value) { build(m_root, value); }
    mpv_node *node() { return &m_root; }

private:
    void build(mpv_node &node, const QVariant &value);
    const char *keep(const QByteArray &text);

    mpv_node m_root{};
    std::deque<QByteArray> m_texts;
    std::deque<mpv_node_list> m_lists;
    std::deque<std::vector<mpv_node>> m_values;
    std::deque<std::vector<char *>> m_keys;
};

// A QVariant (text, 64-bit integer, double, flag, QVariantList, QVariantMap) from a node.
QVariant mpvNodeToVariant(const mpv_node *node);
