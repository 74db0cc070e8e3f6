// The automatic text items linked to measured items.

#include "mesurescene.h"

#include "askoperator.h"
#include "autopointparams.h"
#include "framework/fillautopointparams.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"
#include "results/itemregistry.h"
#include "sceneitems.h"

#include <QHash>

namespace {

const QString textType = QStringLiteral("eTextItem");

} // namespace

void MesureScene::associateTextItems()
{
    // Each named text by its name, the first in stacking order: a tool takes that one, found in
    // one look-up rather than a pass over every text.
    QHash<QString, AbstractBaseItem*> texts;
    const QList<QGraphicsItem*> children = getOverlayItems();
    for (QGraphicsItem* child : children) {
        AbstractBaseItem* item = asBaseItem(child);
        if (item && item->getType() == textType && !item->linkName().isEmpty() && !texts.contains(item->linkName()))
            texts.insert(item->linkName(), item);
    }
    if (!texts.isEmpty()) {
        for (QGraphicsItem* child : children) {
            AbstractBaseItem* tool = asBaseItem(child);
            if (!tool || tool->getSubType() != ItemSubTypeTool)
                continue;
            AbstractBaseItem* text = texts.value(tool->getGUIDname());
            if (!text)
                continue;
            setLinkedText(tool, text);
            // By name: the text class belongs to the annotations, which the scene does not link.
            QMetaObject::invokeMethod(text, "associate", Q_ARG(AbstractBaseItem*, tool), Q_ARG(void*, nullptr));
        }
    }
    clearSelection();
    setModified();
    m_activeItem.clear();
    setMode(QStringLiteral("Select"));
}

void MesureScene::SetAutoTextCommand()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        inform("SetAutoTextCommand", QT_TRANSLATE_NOOP("MesureScene", "Invalid Selection"));
        return;
    }
    int k = 0;
    for (QGraphicsItem* child : selected) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item || item->getSubType() == ItemSubTypeAnnotation || linkedText(item))
            continue;
        _AUTOPOINTPARAMS record;
        fillAutoPointParams(record, item);
        AbstractBaseItem* text = XBaseItemToolCreate(textType, nullptr, nextItemId(), &record);
        if (!text)
            continue;
        text->setLinkScene(this);
        attachPrimitive(text);
        setModified();
        setLinkedText(item, text);
        ++k;
        text->setPos(16, 16 * (k + 1));
        addPrimitive(text);
    }
    clearSelection();
    setModified();
    m_activeItem.clear();
    setMode(QStringLiteral("Select"));
}
