#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/engine/reflect.h"

namespace bl {

/// An opaque reference to something on the Java side (a global reference on a
/// device, a token of the desktop helper). Empty stands for Java's null. The
/// tag keeps object and class references apart at compile time.
template <class Tag> class JavaRef {
public:
    JavaRef() = default;
    /// `label` names what the reference points at, for diagnostics and the console.
    JavaRef(std::shared_ptr<const void> handle, std::string label)
        : handle_(std::move(handle)), label_(std::move(label)) {}

    explicit operator bool() const { return handle_ != nullptr; }
    /// The bridge's own handle; only the bridge that made it knows what it is.
    const void* handle() const { return handle_.get(); }
    const std::string& label() const { return label_; }
    /// Same Java reference (labels are not compared).
    bool operator==(const JavaRef& o) const { return handle_ == o.handle_; }

private:
    std::shared_ptr<const void> handle_;
    std::string label_;
};

struct JavaObjectTag;
struct JavaClassTag;
/// A reference to a Java object (an activity, a string).
using JavaObject = JavaRef<JavaObjectTag>;
/// A reference to a Java class.
using JavaClass = JavaRef<JavaClassTag>;

/// The console shows a reference by its label; only "none" can be set (drops it).
template <class Tag> struct FieldTraits<JavaRef<Tag>> {
    static Value to_value(const JavaRef<Tag>& r) { return r ? Value(Shown{r.label()}) : Value(); }
    static bool from_value(const Value& v, const Resolver&, JavaRef<Tag>& out) {
        if (!v.is_none()) return false;
        out = {};
        return true;
    }
};

}  // namespace bl
