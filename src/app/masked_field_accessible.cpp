#include "masked_field_accessible.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>

#include <QtQuick/private/qaccessiblequickitem_p.h>

namespace {

// Qt Quick's interface for the item, with the text replaced by its mask while the field hides
// what it holds. Decided on each call: a field's echo mode may change after the interface exists.
class MaskedFieldAccessible : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (masking())
            state.passwordEdit = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString given = QAccessibleQuickItem::text(kind);
        if (!masking())
            return given;
        if (kind == QAccessible::Value)
            return mask();
        // Qt Quick drops any name of a field in password mode, the one its screen gave it too:
        // the field's visible label names it.
        if (kind == QAccessible::Name && given.isEmpty())
            return item()->property("label").toString();
        // A name or description taken from the text itself would say it aloud.
        const QString typed = item()->property("text").toString();
        return !typed.isEmpty() && given.contains(typed) ? QString() : given;
    }

    QString text(int startOffset, int endOffset) const override
    {
        if (!masking())
            return QAccessibleQuickItem::text(startOffset, endOffset);
        const QString hidden = mask();
        const int start = qBound(0, startOffset, int(hidden.size()));
        const int end =
            endOffset < 0 ? int(hidden.size()) : qBound(start, endOffset, int(hidden.size()));
        return hidden.mid(start, end - start);
    }

    // A mask has neither words nor lines: a character is one piece, anything larger the whole
    // mask. (Qt's generic boundary search never ends on a text of bullets.)
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                             int *end) const override
    {
        if (!masking())
            return QAccessibleQuickItem::textBeforeOffset(offset, boundary, start, end);
        return piece(boundary == QAccessible::CharBoundary ? offset - 1 : -1, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                            int *end) const override
    {
        if (!masking())
            return QAccessibleQuickItem::textAfterOffset(offset, boundary, start, end);
        return piece(boundary == QAccessible::CharBoundary ? offset + 1 : -1, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                         int *end) const override
    {
        if (!masking())
            return QAccessibleQuickItem::textAtOffset(offset, boundary, start, end);
        return piece(offset, boundary, start, end);
    }

    QVariant currentValue() const override
    {
        return masking() ? QVariant(mask()) : QAccessibleQuickItem::currentValue();
    }

private:
    // The piece of the mask at `offset`, or nothing where there is none.
    QString piece(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const
    {
        const QString hidden = mask();
        int first = 0;
        int last = 0;
        if (offset >= 0 && offset < hidden.size()) {
            first = boundary == QAccessible::CharBoundary ? offset : 0;
            last = boundary == QAccessible::CharBoundary ? offset + 1 : int(hidden.size());
        }
        if (start)
            *start = first;
        if (end)
            *end = last;
        return hidden.mid(first, last - first);
    }

    // TextInput.Normal is 0; Password, NoEcho and PasswordEchoOnEdit all hide the text.
    bool masking() const { return item()->property("echoMode").toInt() != 0; }

    QString mask() const
    {
        QString character = item()->property("passwordCharacter").toString();
        if (character.isEmpty())
            character = QGuiApplication::styleHints()->passwordMaskCharacter();
        return character.left(1).repeated(item()->property("text").toString().size());
    }
};

QAccessibleInterface *maskedFieldFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !item->inherits("QQuickTextInput"))
        return nullptr;
    return new MaskedFieldAccessible(item);
}

} // namespace

void installMaskedFieldAccessibility()
{
    // The factories installed last are asked first, so this one answers before Qt Quick's; a
    // factory installed already is not added twice.
    QAccessible::installFactory(maskedFieldFactory);
}
