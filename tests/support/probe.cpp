/*
 * Binds the probe's fields and operations to names and builds the registry that holds the
 * platform's classes together with the two test components.
 */
#include "tests/support/probe.h"

namespace bl::test {

std::vector<std::string>* Probe::journal = nullptr;

void Probe::describe(ClassBuilder<Probe>& c) {
    c.field("label", &Probe::label)
        .field("value", &Probe::value)
        .field("speed", &Probe::speed)
        .field("other", &Probe::other)
        .field("numbers", &Probe::numbers)
        .op("Ping", &Probe::Ping)
        .op("Add", &Probe::Add)
        .op("Twice", &Probe::Twice);
}

const Registry& test_registry() {
    // Built on the first call; later calls return the same object.
    static const Registry r = [] {
        Registry reg;
        register_platform_classes(reg);
        reg.add<Probe>("Probe");
        reg.add<Quiet>("Quiet");
        return reg;
    }();
    return r;
}

}  // namespace bl::test
