// The tolerant reader: turns a component stream into elements, collecting
// recoverable problems as lines of the warnings list instead of stopping.
#pragma once

#include "model/plpanel.h"
#include "model/messages.h"
#include "stream/objectstream.h"

#include <QHash>
#include <QRect>
#include <QStringList>
#include <functional>

namespace pl {

class TPageContainer;
class TWarnings;

// A read that cannot go on: a broken stream or an error inside a property
// that a class reads itself.
class ReadError : public PlError {
public:
    using PlError::PlError;
};

using ElementFactory = std::function<TControlBase*()>;
void registerElementClass(const QString& className, ElementFactory factory);
bool isRegisteredClass(const QString& className);
// The registered class names, lower case.
QStringList registeredClasses();
TControlBase* createElement(const QString& className); // nullptr when unknown

class TMyReader {
public:
    TMyReader(TPageContainer& document, TWarnings& errors);

    // Reads a document's root object into the window: its header properties
    // and its children. Throws ReadError.
    // Consumes the tree: each object's node is freed once it is read, so
    // the elements take the memory the text's tree held.
    void readRoot(stream::ObjectNode&& root);
    // Reads a list of objects (clipboard, templates) into `parent`; names are
    // made unique against the whole document. `created` is called for each
    // top-level element.
    std::vector<TControlBase*> readComponents(const std::vector<stream::ObjectNode>& objects, TControlBase* parent,
                                              const std::function<void(TControlBase*)>& created = {});

    // A name met in the stream, after renames made earlier in the same read.
    QString redirect(const QString& name) const;

private:
    // `release` frees the node's properties and children once read.
    TControlBase* readObject(stream::ObjectNode& node, TControlBase* parent, int depth, bool release);
    void readChildren(std::vector<stream::ObjectNode>& children, TControlBase* parent, int depth, bool release);
    void assignName(TControlBase& c, const QString& name);
    void readProperties(TPersistent& object, TControlBase& component, const std::vector<stream::Property>& props,
                        bool ignoreUnknown);
    void readProperty(TPersistent& object, TControlBase& component, const stream::Property& p, bool ignoreUnknown);
    void error(TControlBase& component, const std::string& path, const QString& message);
    void finish();

    TPageContainer& m_doc;
    TWarnings& m_errors;
    bool m_pasting = false;
    QHash<QString, QString> m_renamed; // lower-case old name -> new name
    // The box a new object of each class had when made outside loading.
    QHash<QString, QRect> m_madeBounds;
    std::vector<TControlBase*> m_created;
    std::vector<QString> m_badEnums; // "element/property", reported after the tree is read
};

// Old documents: TplFormButton became a link with form-button settings.
void replaceLegacyClasses(stream::ObjectNode& node);

} // namespace pl
