// An external's call that the host refuses fails with a console error that
// names the operation and what is wrong, as a real host reports it.
#include "mx/host.h"
#include "probe.h"
#include "test_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

void no_op(void*) {}

TEST(Misuse, RefusedCallsPostAConsoleError) {
    mx::Patch patch{test_search_path()};
    mx::Object* obj = patch.create("mxprobe~");
    auto* record = static_cast<t_probe*>(patch.record_of(obj));
    t_class* c = class_new("mxmisuse", nullptr, nullptr, sizeof(t_object), nullptr, A_NOTHING);
    ASSERT_NE(c, nullptr);
    const method m = reinterpret_cast<method>(&no_op);

    // Each call must refuse (false) and post an error line holding the text.
    const std::pair<std::function<bool()>, const char*> cases[] = {
        {[&] { return class_addmethod(nullptr, m, "bang", A_NOTHING) != MAX_ERR_NONE; },
         "class_addmethod: no class for \"bang\""},
        {[&] { return class_addmethod(c, nullptr, "bang", A_NOTHING) != MAX_ERR_NONE; },
         "class_addmethod: no method for \"bang\""},
        {[&] { return class_register(gensym("nobox"), c) != MAX_ERR_NONE; },
         "class_register: mxmisuse in name space \"nobox\""},
        {[&] { return class_register(gensym("box"), nullptr) != MAX_ERR_NONE; },
         "class_register: no class"},
        {[&] { return object_alloc(nullptr) == nullptr; }, "object_alloc: no class"},
        {[&] { return intin(record, 0) == nullptr; }, "mxprobe~: intin: inlet 0 cannot be made"},
        {[&] { return floatin(nullptr, 1) == nullptr; }, "floatin: no object"},
        {[&] { return outlet_new(nullptr, nullptr) == nullptr; }, "outlet_new: no object"},
        {[&] { return outlet_int(nullptr, 1), true; }, "outlet: no outlet; \"int\" not sent"},
        {[&] { return atom_setlong(nullptr, 1) != MAX_ERR_NONE; }, "atom_setlong: no atom"},
        {[&] { return z_dsp_setup(nullptr, 1), true; }, "z_dsp_setup: no object"},
        {[&] { return z_dsp_setup(&record->x_obj, -1), true; },
         "mxprobe~: z_dsp_setup: -1 signal inlets"},
    };
    for (const auto& [call, text] : cases) {
        SCOPED_TRACE(text);
        mx::console_clear();
        EXPECT_TRUE(call());
        const auto lines = mx::console_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].error);
        EXPECT_NE(lines[0].text.find(text), std::string::npos) << lines[0].text;
    }
}

// A class registered without a constructor makes no object: the box fails
// with the reason instead of calling through a null pointer.
TEST(Misuse, ClassWithoutConstructorMakesNoObject) {
    t_class* c =
        class_new("mxnoconstructor", nullptr, nullptr, sizeof(t_object), nullptr, A_NOTHING);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(class_register(gensym("box"), c), MAX_ERR_NONE);
    mx::Patch patch{test_search_path()};
    mx::console_clear();
    EXPECT_THROW(patch.create("mxnoconstructor"), mx::HostError);
    const auto lines = mx::console_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].error);
    EXPECT_NE(lines[0].text.find("mxnoconstructor: the class has no constructor"),
              std::string::npos)
        << lines[0].text;
}

// intin and floatin return the inlet's handle; an inlet made after it, even
// one whose number grows the list of inlets many times over, leaves that
// handle where it was (each call for the same inlet gives the same one).
TEST(Inlets, HandleStaysWhileLaterInletsAreMade) {
    mx::Patch patch{test_search_path()};
    mx::Object* obj = patch.create("mxprobe~");
    auto* record = static_cast<t_probe*>(patch.record_of(obj));
    void* first = intin(record, 3);
    void* second = floatin(record, 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (short n = 5; n < 400; n = static_cast<short>(n * 2))
        ASSERT_NE(intin(record, n), nullptr);
    EXPECT_EQ(intin(record, 3), first);
    EXPECT_EQ(floatin(record, 4), second);
}

} // namespace
