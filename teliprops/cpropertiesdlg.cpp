/*
 * Shows a camera's node tree as an editable property browser and writes edits back to the camera.
 * Connecting reads the nodes below "Root" recursively into typed property managers, with a map
 * from each property to its node; an edit raises a manager signal, whose slot finds the node,
 * writes it and tells the host on success. Because loading values raises the same signals, m_busy
 * marks changes made by the dialog itself, and the slots ignore those. A refresh reloads the
 * existing rows, while a change of visibility level or image format selector rebuilds the tree.
 */
#include "cpropertiesdlg.h"

#include "camlinq/camlinq.h"
#include "proplex/qteditorfactory.h"
#include "proplex/qtpropertybrowser.h"
#include "proplex/qtpropertymanager.h"
#include "ui_cpropertiesdlg.h"
#include "vuvo/vuvonodes.h"

#include <QTimer>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// A range test, so it relies on the usable access modes lying side by side from VUVO_ACCESS_WO to
// VUVO_ACCESS_RW. Nodes outside that range get no row, and an existing row is not reloaded.
bool accessible(int32_t access) { return access >= VUVO_ACCESS_WO && access <= VUVO_ACCESS_RW; }

// Record texts need not be terminated within their field.
QString field(const char (&text)[64]) { return QString::fromLatin1(text, qsizetype(strnlen(text, 64))); }

// Shared reader for the node texts, with the getter passed in. A failed read gives an empty
// string, and the length is bounded by the buffer in case the text comes back without a
// terminator.
QString nodeText(VuvoCamera cam, VuvoNode node, int32_t (*get)(VuvoCamera, VuvoNode, char *, uint32_t *))
{
    char text[VUVO_TEXT_SIZE] = {};
    uint32_t capacity = sizeof text;
    if (get(cam, node, text, &capacity) != VUVO_OK)
        return {};
    return QString::fromLatin1(text, qsizetype(strnlen(text, sizeof text)));
}

// Indexed directly by node type in UpdateNodeItem, which admits 0 to 12. The order must match the
// numeric node types, and a new entry needs that bound raised with it.
const char *const typeNames[] = {
    " NODE_TYPE_VALUE", " NODE_TYPE_BASE", " NODE_TYPE_INTEGER", " NODE_TYPE_BOOLEAN", " NODE_TYPE_COMMAND",
    " NODE_TYPE_FLOAT", " NODE_TYPE_STRING", " NODE_TYPE_REGISTER", " NODE_TYPE_CATEGORY",
    " NODE_TYPE_ENUMERATION", " NODE_TYPE_ENTRY", " NODE_TYPE_PORT", " NODE_TYPE_UNKNOWN"};

// A double's integer part as a 64-bit pattern: truncated toward zero, bounded so the
// conversion is defined.
int64_t truncated(double value)
{
    // NaN goes first, because it compares false with both bounds below and would reach the cast.
    if (std::isnan(value))
        return 0;
    // As a double this constant rounds up to 2^63, the first value that no longer fits, hence >=
    // and not >. Inside the bounds -2.7 becomes -2.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

} // namespace

// The combo box and check box get their start values before any signal is connected, so that
// setting them does not call the slots while the managers and the browser do not exist yet. Keep
// the connections last.
CPropertiesDlg::CPropertiesDlg(int visibilityLevel, int expandState)
    : QDialog(nullptr), m_form(std::make_unique<Ui::CPropertiesDlg>()), m_visibilityLevel(visibilityLevel),
      m_expandState(expandState)
{
    m_form->setupUi(this);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
    setModal(false);
    m_form->textEdit->setReadOnly(true);
    m_form->textEdit->setUndoRedoEnabled(false);
    m_form->m_propVisibility->setCurrentIndex(visibilityLevel);
    m_form->checkBoxExpand->setChecked(expandState != 0);
    m_form->m_statTree->setColumnCount(2);
    m_form->m_statTree->setHeaderLabels({tr("Item"), tr("Value")});
    m_form->m_paramsWidget->setTabEnabled(0, false);

    // Each value type has its own manager, and the factory tied to it below supplies the editor.
    // Groups get no factory, since they hold no value to edit.
    m_boolManager = new QtBoolPropertyManager(this);
    m_intManager = new QtIntPropertyManager(this);
    m_doubleManager = new QtDoublePropertyManager(this);
    m_stringManager = new QtStringPropertyManager(this);
    m_enumManager = new QtEnumPropertyManager(this);
    m_groupManager = new QtGroupPropertyManager(this);
    m_checkBoxFactory = new QtCheckBoxFactory(this);
    m_spinBoxFactory = new QtSpinBoxFactory(this);
    m_doubleSpinBoxFactory = new QtDoubleSpinBoxFactory(this);
    m_lineEditFactory = new QtLineEditFactory(this);
    m_enumEditorFactory = new QtEnumEditorFactory(this);
    m_browser = new QtTreePropertyBrowser(this);
    m_browser->setFactoryForManager(m_boolManager, m_checkBoxFactory);
    m_browser->setFactoryForManager(m_intManager, m_spinBoxFactory);
    m_browser->setFactoryForManager(m_doubleManager, m_doubleSpinBoxFactory);
    m_browser->setFactoryForManager(m_stringManager, m_lineEditFactory);
    m_browser->setFactoryForManager(m_enumManager, m_enumEditorFactory);
    m_form->verticalLayout->addWidget(m_browser);

    connect(m_form->m_propVisibility, &QComboBox::currentIndexChanged, this, &CPropertiesDlg::OnVisibilityChanged);
    connect(m_form->checkBoxExpand, &QCheckBox::stateChanged, this, &CPropertiesDlg::SetExpandState);
    connect(m_form->m_refreshButton, &QPushButton::clicked, this, &CPropertiesDlg::DoRefreshProp);
    connect(m_form->m_paramsWidget, &QTabWidget::currentChanged, this, &CPropertiesDlg::currentParamWidgetChanged);
    connect(m_boolManager, &QtBoolPropertyManager::valueChanged, this, &CPropertiesDlg::BoolValueChanged);
    connect(m_intManager, &QtIntPropertyManager::valueChanged, this, &CPropertiesDlg::IntValueChanged);
    connect(m_doubleManager, &QtDoublePropertyManager::valueChanged, this, &CPropertiesDlg::FloatValueChanged);
    connect(m_enumManager, &QtEnumPropertyManager::valueChanged, this, &CPropertiesDlg::EnumValueChanged);
    connect(m_stringManager, &QtStringPropertyManager::valueChanged, this, &CPropertiesDlg::StringValueChanged);
    connect(m_browser, &QtTreePropertyBrowser::currentItemChanged, this, &CPropertiesDlg::UpdateNodeItem);
}

CPropertiesDlg::~CPropertiesDlg()
{
    // The managers die with the dialog; their last signals must find nothing to write.
    m_busy.exchange(1);
    m_camera = nullptr;
}

VuvoCamera CPropertiesDlg::handle() const { return m_camera ? m_camera->handle : 0; }

void CPropertiesDlg::setUpdateCallback(ParameterUpdateCallback callback, void *context)
{
    m_update = {callback, context};
}

// The filter is consulted only while the tree is built, so a new one shows at the next connection
// or rebuild, not at once.
void CPropertiesDlg::setFilterCallback(ParameterFilterCallback callback, void *context)
{
    m_filter = {callback, context};
}

// Goes through the combo box, so its signal leads to OnVisibilityChanged and the rebuild; choosing
// the present level again changes nothing.
void CPropertiesDlg::selectVisibility(int level) { m_form->m_propVisibility->setCurrentIndex(level); }

// Starts from a fresh record, so a failed read leaves that member at its default and never at the
// value of an earlier node. Only the visibility read decides the result; the name is terminated by
// hand before it is used as a C string.
bool CPropertiesDlg::readInfo(VuvoNode node, NodeInfo &info) const
{
    const VuvoCamera cam = handle();
    info = NodeInfo();
    vuvoNodeType(cam, node, &info.type);
    vuvoNodeName(cam, node, info.name);
    info.name[VUVO_NAME_SIZE - 1] = '\0';
    vuvoNodeAccess(cam, node, &info.access);
    return vuvoNodeVisibility(cam, node, &info.visibility) == VUVO_OK;
}

// The record is kept by pointer, so it must stay valid until disconnectCamera or the next
// connection. m_camera and m_running are set before the tree is built, since loading a row reads
// through the first and locks stop-only nodes by the second.
void CPropertiesDlg::connectCamera(CameraRecord *camera, int running)
{
    // A second connection replaces the tree instead of adding a copy of it.
    clearTree();
    m_camera = camera;
    m_running = running;
    fillDeviceInfo();
    if (camera) {
        buildTree();
        m_form->m_paramsWidget->setTabEnabled(0, true);
        m_form->m_paramsWidget->setCurrentIndex(0);
    } else {
        m_form->m_paramsWidget->setTabEnabled(0, false);
    }
    m_form->textEdit->clear();
}

// The token is only tested for null; with a null token or no camera nothing happens. The rows go
// before m_camera is reset, so no property outlives the connection.
void CPropertiesDlg::disconnectCamera(const void *token)
{
    if (!token || !m_camera)
        return;
    m_form->m_paramsWidget->setTabEnabled(0, false);
    m_form->m_statTree->clear();
    clearTree();
    m_camera = nullptr;
    m_running = 0;
}

void CPropertiesDlg::fillDeviceInfo()
{
    QTreeWidget *tree = m_form->m_statTree;
    tree->clear();
    if (!m_camera)
        return;
    VuvoSystemInfo info;
    // Zeroed first, so that the driver and API rows are empty if the call fills nothing in.
    std::memset(&info, 0, sizeof info);
    vuvoSystemInfo(&info);
    const CameraRecord &c = *m_camera;
    const QList<QPair<QString, QString>> rows = {
        {tr("Manufacturer"), field(c.manufacturer)},
        {tr("Model"), field(c.model)},
        {tr("Serial Number"), field(c.serialNumber)},
        {tr("User Name"), field(c.userName)},
        {tr("Family"), field(c.family)},
        {tr("Device Version"), field(c.deviceVersion)},
        {tr("Manufacturer Info"), field(c.manufacturerInfo)},
        {tr("Adaptor VendorID"), QString::number(c.adaptorVendorId)},
        {tr("Adaptor DeviceID"), QString::number(c.adaptorDeviceId)},
        {tr("Adapter MaxPacketSize"), QString::number(c.adapterMaxPacketSize)},
        {tr("Driver"), QString::fromLatin1(info.driver, qsizetype(strnlen(info.driver, sizeof info.driver)))},
        {tr("API"), QString::fromLatin1(info.api, qsizetype(strnlen(info.api, sizeof info.api)))},
    };
    QList<QTreeWidgetItem *> items;
    for (const auto &row : rows)
        items << new QTreeWidgetItem(QStringList{row.first, row.second});
    tree->insertTopLevelItems(0, items);
    // The names whole; the values take the rest.
    tree->resizeColumnToContents(0);
}

// Deleting properties can raise manager signals, which m_busy keeps from reaching the camera. The
// map is emptied as well, because its keys are pointers to properties about to be deleted. The
// flag ends at 0 whatever it was on entry, so do not call this from inside a busy section.
void CPropertiesDlg::clearTree()
{
    m_busy.exchange(1);
    m_browser->clear();
    m_nodeMap.clear();
    // Groups first: the nodes then have no group left to leave one by one.
    m_groupManager->clear();
    m_boolManager->clear();
    m_intManager->clear();
    m_doubleManager->clear();
    m_stringManager->clear();
    m_enumManager->clear();
    m_form->textEdit->clear();
    m_busy.exchange(0);
}

// Only categories directly below the root become top-level groups, since addCategory turns other
// types away. If the root or its child count cannot be read, the tree stays empty.
void CPropertiesDlg::buildTree()
{
    const VuvoCamera cam = handle();
    m_rootNode = 0;
    if (vuvoNodeByName(cam, 0, "Root", &m_rootNode) != VUVO_OK)
        return;
    uint32_t count = 0;
    if (vuvoChildCount(cam, m_rootNode, &count) != VUVO_OK)
        return;
    m_busy.exchange(1);
    {
        // Each category is filled before it joins the window, which then shows it whole: what the
        // managers announce meanwhile concerns no row and no editor, one signal per value, range
        // and child.
        const std::array<QSignalBlocker, 6> quiet{QSignalBlocker(m_groupManager), QSignalBlocker(m_boolManager),
                                                  QSignalBlocker(m_intManager),   QSignalBlocker(m_doubleManager),
                                                  QSignalBlocker(m_stringManager), QSignalBlocker(m_enumManager)};
        for (uint32_t i = 0; i < count; ++i) {
            VuvoNode child = 0;
            if (vuvoChildByIndex(cam, m_rootNode, i, &child) != VUVO_OK || child == 0)
                continue;
            NodeInfo info;
            // The chosen level is applied to the root's children here: level 1 shows visibility 0
            // and 1. Visibility 3 and above stays hidden at every level, a limit addNode repeats
            // for the nodes further down.
            if (!readInfo(child, info) || info.visibility > m_visibilityLevel || info.visibility >= 3)
                continue;
            addCategory(nullptr, child, info);
        }
    }
    // The flag must drop before SetExpandState, which returns early while it is set and would
    // leave the new groups unexpanded. The signal blockers have already ended with the block
    // above.
    m_busy.exchange(0);
    SetExpandState(m_expandState);
}

// Without a filter everything passes. A rejected category takes its whole subtree with it, because
// addCategory returns before reading any child.
bool CPropertiesDlg::passesFilter(const NodeInfo &info) const
{
    return !m_filter || m_filter(info.name, info.type);
}

// Works in turn with addNode, which calls back here for a nested category, so the recursion
// follows the depth of the camera's tree. A null parent puts the group at the top level of the
// browser.
void CPropertiesDlg::addCategory(QtProperty *parent, VuvoNode node, const NodeInfo &info)
{
    if (!accessible(info.access) || !passesFilter(info) || info.type != VUVO_NODE_CATEGORY)
        return;
    const VuvoCamera cam = handle();
    uint32_t count = 0;
    if (vuvoChildCount(cam, node, &count) != VUVO_OK)
        return;
    QtProperty *group = m_groupManager->addProperty(QString::fromLatin1(info.name));
    group->setToolTip(nodeText(cam, node, vuvoNodeDescription));
    // The group joins the window with its children: one insertion instead of one per child.
    for (uint32_t i = 0; i < count; ++i) {
        VuvoNode child = 0;
        if (vuvoChildByIndex(cam, node, i, &child) != VUVO_OK || child == 0)
            continue;
        NodeInfo childInfo;
        readInfo(child, childInfo);
        addNode(group, child, childInfo);
    }
    if (parent)
        parent->addSubProperty(group);
    else
        m_browser->addProperty(group);
}

void CPropertiesDlg::addNode(QtProperty *parent, VuvoNode node, const NodeInfo &info)
{
    if (!accessible(info.access) || info.visibility >= 3)
        return;
    const VuvoCamera cam = handle();
    const QString toolTip = nodeText(cam, node, vuvoNodeToolTip);
    if (!passesFilter(info))
        return;
    const QString name = QString::fromLatin1(info.name);
    QtProperty *property = nullptr;
    switch (info.type) {
    case VUVO_NODE_INTEGER: property = m_intManager->addProperty(name); break;
    case VUVO_NODE_BOOLEAN: property = m_boolManager->addProperty(name); break;
    case VUVO_NODE_FLOAT: property = m_doubleManager->addProperty(name); break;
    case VUVO_NODE_STRING: property = m_stringManager->addProperty(name); break;
    case VUVO_NODE_ENUMERATION: property = m_enumManager->addProperty(name); break;
    // A command has no value, so it borrows the enum editor with two choices. EnumValueChanged
    // tells it from a real enumeration by asking the camera for the node type.
    case VUVO_NODE_COMMAND:
        if (name == QLatin1String("AcquisitionStart") || name == QLatin1String("AcquisitionStop")) {
            // The host starts and stops acquisition itself.
            property = m_stringManager->addProperty(name);
            m_stringManager->setValue(property, tr("--> Use Start/Stop buttons <--"));
        } else {
            property = m_enumManager->addProperty(name);
            m_enumManager->setEnumNames(property, {tr("--> Show command <--"), tr("Execute command!")});
            m_enumManager->setValue(property, 0);
        }
        break;
    case VUVO_NODE_CATEGORY: {
        // A nested category shows as one group holding its children.
        NodeInfo nested = info;
        addCategory(parent, node, nested);
        return;
    }
    default:
        return;
    }
    property->setToolTip(toolTip);
    property->setEnabled(vuvoWritable(info.access));
    // Groups are never entered here, only rows backed by a value or command node. The slots depend
    // on this entry: without it an edit would find no node and be dropped.
    m_nodeMap[property] = node;
    // Values and ranges are read before the property is shown, so its row is drawn once; the
    // node's type, name and access were read just now.
    loadProperty(property, node, info);
    // The cast gives both arms of the conditional the type void.
    parent ? parent->addSubProperty(property) : void(m_browser->addProperty(property));
}

// Returns 0 for a group or an unknown property, which callers take as nothing to read or write.
VuvoNode CPropertiesDlg::nodeOf(QtProperty *property) const
{
    const auto it = m_nodeMap.find(property);
    return it == m_nodeMap.end() ? 0 : it->second;
}

// A linear search; if several nodes share a name, the first in the map's order is returned.
QtProperty *CPropertiesDlg::findProperty(const QString &name) const
{
    for (const auto &[property, node] : m_nodeMap)
        if (property->propertyName() == name)
            return property;
    return nullptr;
}

// Reads type, name and access again before loading, because access may have changed since the row
// was built, for example after another node was written. Groups have no node and return at once.
void CPropertiesDlg::loadProperty(QtProperty *property)
{
    const VuvoNode node = nodeOf(property);
    if (!node)
        return;
    NodeInfo info;
    readInfo(node, info);
    loadProperty(property, node, info);
}

// Brings one row in line with the camera: first whether it can be edited, then range and value. A
// write-only node gets only the first part and keeps the value shown.
void CPropertiesDlg::loadProperty(QtProperty *property, VuvoNode node, const NodeInfo &info)
{
    if (!accessible(info.access))
        return;
    // The old state is saved and put back at the end, because this runs both inside buildTree,
    // where the flag is already 1, and from a plain refresh, where it is 0. Without the flag,
    // setValue below would come back through the slots as a write to the camera.
    const int wasBusy = m_busy.exchange(1);
    const VuvoCamera cam = handle();
    if (info.type != VUVO_NODE_CATEGORY) {
        property->setEnabled(vuvoWritable(info.access) && std::strcmp(info.name, "AcquisitionStart") != 0
                             && std::strcmp(info.name, "AcquisitionStop") != 0);
        // Stop-only nodes can be edited only while m_running is 0, which is why the host must
        // report the running state through OnRefreshProp when it changes.
        if (vuvoStopOnly(info.name))
            property->setEnabled(vuvoWritable(info.access) && m_running == 0);
    }
    if (vuvoReadable(info.access)) {
        switch (info.type) {
        case VUVO_NODE_INTEGER: {
            int64_t value = 0;
            if (vuvoIntRead(cam, node, &value, 0, 0) != VUVO_OK)
                value = 0;
            if (vuvoWritable(info.access)) {
                int64_t minimum = 0, maximum = 0, increment = 0;
                vuvoIntMin(cam, node, &minimum);
                vuvoIntMax(cam, node, &maximum);
                vuvoIntInc(cam, node, &increment);
                // The range goes in before the value, so that the value is held against the node's
                // present limits and not those left from the last load. An increment of 0, also
                // the result of a failed read, leaves the editor's step alone.
                m_intManager->setRange(property, minimum, maximum);
                if (increment > 0)
                    m_intManager->setSingleStep(property, increment);
            }
            m_intManager->setValue(property, value);
            break;
        }
        case VUVO_NODE_BOOLEAN: {
            uint8_t value = 0;
            if (vuvoBoolRead(cam, node, &value, 1, 1) != VUVO_OK)
                value = 0;
            m_boolManager->setValue(property, value != 0);
            break;
        }
        case VUVO_NODE_FLOAT: {
            double value = 0;
            if (vuvoFloatRead(cam, node, &value, 1, 1) != VUVO_OK)
                value = 0;
            if (vuvoWritable(info.access)) {
                double minimum = 0, maximum = 0, increment = 0;
                uint8_t hasIncrement = 0;
                vuvoFloatMin(cam, node, &minimum);
                vuvoFloatMax(cam, node, &maximum);
                // The increment is asked for only when the node says it has one; otherwise it
                // stays 0 and the step is not touched.
                if (vuvoFloatHasInc(cam, node, &hasIncrement) == VUVO_OK && hasIncrement)
                    vuvoFloatInc(cam, node, &increment);
                m_doubleManager->setRange(property, minimum, maximum);
                if (increment != 0)
                    m_doubleManager->setSingleStep(property, increment);
            }
            m_doubleManager->setValue(property, value);
            break;
        }
        case VUVO_NODE_STRING: {
            char text[VUVO_TEXT_SIZE] = {};
            uint32_t capacity = sizeof text;
            const bool ok = vuvoStringRead(cam, node, text, &capacity, 1, 1) == VUVO_OK;
            m_stringManager->setValue(property, ok ? QString::fromLatin1(text, qsizetype(strnlen(text, sizeof text)))
                                                   : QStringLiteral("none"));
            break;
        }
        case VUVO_NODE_ENUMERATION: {
            int64_t value = 0;
            if (vuvoEnumReadInt(cam, node, &value, 0, 0) != VUVO_OK)
                value = 0;
            uint32_t values[256];
            char names[256][CAMLINQ_NAME_SIZE];
            const int count = retreiveFromEnum(m_camera, info.name, values, names, 256);
            QStringList choices;
            choices.reserve(count);
            // The property holds a position in the list, not the camera's number: with values 1, 4
            // and 8 and a reading of 4, current becomes 1. If nothing matches it stays -1, meaning
            // no choice.
            int current = -1;
            for (int i = 0; i < count; ++i) {
                choices << QString::fromLatin1(names[i], qsizetype(strnlen(names[i], CAMLINQ_NAME_SIZE)));
                if (int64_t(values[i]) == value)
                    current = i;
            }
            // Names first, as the position set next refers to this list.
            m_enumManager->setEnumNames(property, choices);
            m_enumManager->setValue(property, current);
            break;
        }
        default:
            break;
        }
    }
    m_busy.exchange(wasBusy);
}

// Loads the property and then everything below it. A group itself has nothing to load but still
// leads to its children.
void CPropertiesDlg::loadAll(QtProperty *property)
{
    loadProperty(property);
    // A const copy: walking the returned list itself would copy it first.
    const QList<QtProperty *> children = property->subProperties();
    for (QtProperty *child : children)
        loadAll(child);
}

// The running state is stored even when the refresh is skipped as busy, so the next load of a
// stop-only row uses the new state.
void CPropertiesDlg::OnRefreshProp(int iRunning)
{
    m_running = iRunning;
    if (m_busy.load())
        return;
    for (QtProperty *property : m_browser->properties())
        loadAll(property);
    m_busy.exchange(0);
}

void CPropertiesDlg::DoRefreshProp() { OnRefreshProp(m_running); }

// The level decides which categories are created at all, so a change needs a rebuild; hiding rows
// would not bring in nodes that were never read.
void CPropertiesDlg::OnVisibilityChanged(int index)
{
    if (m_busy.load())
        return;
    m_visibilityLevel = index;
    clearTree();
    if (m_camera)
        buildTree();
}

// The state is stored before the busy test, so a call during a build is not lost: buildTree
// applies it at the end. Any nonzero value expands, including the 2 a checked box sends. Only the
// top-level groups are affected.
void CPropertiesDlg::SetExpandState(int bState)
{
    m_expandState = bState;
    if (m_busy.load())
        return;
    m_busy.exchange(1);
    for (QtBrowserItem *item : m_browser->topLevelItems())
        m_browser->setExpanded(item, bState != 0);
    m_busy.exchange(0);
}

void CPropertiesDlg::currentParamWidgetChanged(int) {}

// Common end of the simple value slots. The host gets text, number or value filled according to
// kind, with the rest empty or 0. The text pointers refer to buffers that last only for the call,
// so a host that needs them later must copy.
void CPropertiesDlg::written(QtProperty *property, int32_t result, int kind, const QByteArray &text, double number,
                             int64_t value)
{
    if (result != VUVO_OK) {
        // The camera kept its value: show that one, and the host hears nothing.
        loadProperty(property);
        return;
    }
    if (m_update)
        m_update(property->propertyName().toLatin1().constData(), kind, text.constData(), number, value);
}

// While m_busy is set the node counts as 0 and the slot returns, so values loaded from the camera
// are not written back to it. The other value slots begin the same way.
void CPropertiesDlg::BoolValueChanged(QtProperty *property, bool value)
{
    const VuvoNode node = m_busy.load() ? 0 : nodeOf(property);
    if (!node)
        return;
    written(property, vuvoBoolWrite(handle(), node, value ? 1 : 0, 1), VUVO_NODE_BOOLEAN, QByteArray(""), 0, value ? 1 : 0);
}

void CPropertiesDlg::IntValueChanged(QtProperty *property, qint64 value)
{
    const VuvoNode node = m_busy.load() ? 0 : nodeOf(property);
    if (!node)
        return;
    written(property, vuvoIntWrite(handle(), node, value, 1), VUVO_NODE_INTEGER, QByteArray(""), 0, value);
}

void CPropertiesDlg::FloatValueChanged(QtProperty *property, double value)
{
    const VuvoNode node = m_busy.load() ? 0 : nodeOf(property);
    if (!node)
        return;
    written(property, vuvoFloatWrite(handle(), node, value, 1), VUVO_NODE_FLOAT, QByteArray(""), value, truncated(value));
}

void CPropertiesDlg::StringValueChanged(QtProperty *property, const QString &value)
{
    const VuvoNode node = m_busy.load() ? 0 : nodeOf(property);
    if (!node)
        return;
    // Converted once, so camera and host get the same bytes. Characters outside Latin-1 do not
    // survive the conversion.
    const QByteArray text = value.toLatin1();
    written(property, vuvoStringWrite(handle(), node, text.constData(), 1), VUVO_NODE_STRING, text, 0, 0);
}

// Serves both real enumerations and commands, which share the enum manager. Either way all rows
// are reloaded after the camera was addressed, since one such change can alter the values, ranges
// or access of other nodes.
void CPropertiesDlg::EnumValueChanged(QtProperty *property, int value)
{
    const VuvoNode node = m_busy.load() ? 0 : nodeOf(property);
    if (!node)
        return;
    const VuvoCamera cam = handle();
    int32_t type = VUVO_NODE_UNKNOWN;
    vuvoNodeType(cam, node, &type);
    if (type == VUVO_NODE_COMMAND) {
        // Only "Execute command!" runs it; putting the choice back must not run it again.
        if (value != 1)
            return;
        const int32_t result = vuvoCommandExecute(cam, node, 1);
        // Resetting the row is a change like any other, so it happens under the flag. The flag
        // must be down again before OnRefreshProp, which does nothing while it is set. Reset and
        // refresh also follow a failed command, but the host hears only of a successful one.
        m_busy.exchange(1);
        m_enumManager->setValue(property, 0);
        m_busy.exchange(0);
        OnRefreshProp(m_running);
        if (result == VUVO_OK && m_update)
            m_update(property->propertyName().toLatin1().constData(), VUVO_NODE_COMMAND, "", 0, value);
        return;
    }
    // The entry is found by its name, not by the row's position, so the list shown and the
    // camera's entry order need not agree. A position outside the list gives an empty name.
    const QStringList names = m_enumManager->enumNames(property);
    const QString chosen = value >= 0 && value < names.size() ? names.at(value) : QString();
    uint32_t count = 0;
    if (vuvoEnumEntryCount(cam, node, &count) != VUVO_OK)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        VuvoNode entry = 0;
        if (vuvoEnumEntryByIndex(cam, node, i, &entry) != VUVO_OK)
            continue;
        char name[VUVO_ENTRY_NAME_SIZE] = {};
        uint32_t capacity = sizeof name;
        const bool named = vuvoEntrySymbolic(cam, entry, name, &capacity) == VUVO_OK;
        const QString entryName = QString::fromLatin1(name, qsizetype(strnlen(name, sizeof name)));
        // Entry names are logged in the text pane as they are compared, up to and including the
        // match.
        appendLine(entryName);
        if (!named || entryName != chosen)
            continue;
        int64_t entryValue = 0;
        vuvoEntryIntValue(cam, entry, &entryValue);
        const int32_t result = vuvoEnumWriteInt(cam, node, entryValue, 1);
        // Refreshed whether or not the write succeeded: after a failure the row returns to the
        // value the camera kept, after a success dependent nodes show their new state.
        OnRefreshProp(m_running);
        if (result == VUVO_OK && m_update)
            m_update(property->propertyName().toLatin1().constData(), VUVO_NODE_ENUMERATION,
                     chosen.toLatin1().constData(), 0, entryValue);
        // The rebuild deletes the editor that sent this change: run it after the editor returned.
        if (result == VUVO_OK && property->propertyName() == QLatin1String("ImageFormatSelector") && !m_busy.load())
            QTimer::singleShot(0, this, [this] {
                // The camera may have been disconnected before the timer fires, so m_camera is
                // tested again. With the dialog as the timer's context, the call is dropped if the
                // dialog is destroyed first.
                clearTree();
                if (m_camera)
                    buildTree();
            });
        return;
    }
}

void CPropertiesDlg::appendLine(const QString &line) { m_form->textEdit->append(line); }

// Describes the selected node in the text pane, with figures read from the camera at this moment
// and not taken from the row. Selecting a group just empties the pane; a null item, as when the
// selection is lost, leaves it as it was.
void CPropertiesDlg::UpdateNodeItem(QtBrowserItem *item)
{
    if (!item)
        return;
    m_form->textEdit->clear();
    const VuvoNode node = nodeOf(item->property());
    if (!node)
        return;
    const VuvoCamera cam = handle();
    int32_t type = VUVO_NODE_UNKNOWN;
    vuvoNodeType(cam, node, &type);
    NodeInfo info;
    if (type != VUVO_NODE_CATEGORY) {
        readInfo(node, info);
        appendLine(QString::fromLatin1(info.name) + QLatin1Char(' ') + nodeText(cam, node, vuvoNodeToolTip)
                   + QLatin1String(" Access: ") + QString::number(info.access));
    }
    // Guards the index into typeNames, which has entries for 0 to 12.
    if (type < 0 || type > 12)
        return;
    appendLine(QLatin1String(typeNames[type]));
    auto repLine = [&] {
        int32_t representation = 0;
        vuvoNodeRepresentation(cam, node, &representation);
        appendLine(QLatin1String("Rep : ") + QString::number(representation) + QLatin1String(" Unit : ")
                   + nodeText(cam, node, vuvoNodeUnit));
    };
    if (type == VUVO_NODE_INTEGER) {
        // Starting at 0 means that a limit or value the camera refuses to give is printed as 0.
        int64_t minimum = 0, maximum = 0, increment = 0, value = 0;
        vuvoIntMin(cam, node, &minimum);
        vuvoIntMax(cam, node, &maximum);
        vuvoIntInc(cam, node, &increment);
        vuvoIntRead(cam, node, &value, 0, 0);
        repLine();
        appendLine(QLatin1String(" Min: ") + QString::number(minimum));
        appendLine(QLatin1String(" Max: ") + QString::number(maximum));
        appendLine(QLatin1String(" Inc: ") + QString::number(increment));
        appendLine(QLatin1String(" Val: ") + QString::number(value));
    } else if (type == VUVO_NODE_FLOAT) {
        double minimum = 0, maximum = 0, increment = 0, value = 0;
        vuvoFloatMin(cam, node, &minimum);
        vuvoFloatMax(cam, node, &maximum);
        vuvoFloatInc(cam, node, &increment);
        vuvoFloatRead(cam, node, &value, 0, 0);
        repLine();
        appendLine(QLatin1String(" Min: ") + QString::number(minimum, 'g', 6));
        appendLine(QLatin1String(" Max: ") + QString::number(maximum, 'g', 6));
        appendLine(QLatin1String(" Inc: ") + QString::number(increment, 'g', 6));
        appendLine(QLatin1String(" Val: ") + QString::number(value, 'g', 6));
    } else if (type == VUVO_NODE_BOOLEAN) {
        uint8_t value = 0;
        vuvoBoolRead(cam, node, &value, 0, 0);
        appendLine(QLatin1String(" Val: ") + QString::number(value ? 1 : 0));
    } else if (type == VUVO_NODE_ENUMERATION) {
        appendLine(QStringLiteral("Enum List"));
        readInfo(node, info);
        uint32_t values[256];
        char names[256][CAMLINQ_NAME_SIZE];
        // The same source as the choices in the row, here with each entry's number in brackets, so
        // the pane shows which value a name stands for. At most 256 entries are listed.
        const int count = retreiveFromEnum(m_camera, info.name, values, names, 256);
        for (int i = 0; i < count; ++i)
            appendLine(QString::fromLatin1(names[i], qsizetype(strnlen(names[i], CAMLINQ_NAME_SIZE)))
                       + QLatin1String(" [") + QString::number(values[i]) + QLatin1Char(']'));
    }
}
