/*
 * Checks how a JSON template becomes a tree of game objects. Each test writes an asset,
 * instantiates it by its path without the extension, then inspects the returned object, the
 * captured log, or the journal that Label components write to. The fixture registers Label with
 * the engine first, since a template names its component types as strings. The tests pin the order
 * of configuring and waking, where the new object is placed, how faulty templates are refused, and
 * how an existing object is copied.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace sw::test {
namespace {

using ::testing::ElementsAre;

// A component configured from its template settings; Awake checks that the tree is complete.
struct Label : Component {
    std::string Text;
    std::string ButtonPath;
    bool ButtonFoundInAwake = false;
    // Static because the engine builds the components and a test has no chance to hand each one a
    // journal. While it is null, nothing is recorded.
    static inline Journal* Sink = nullptr;

    void Configure(const nlohmann::json& settings) {
        Text = settings.value("text", "");
        ButtonPath = settings.value("button", "");
        if (Sink) Sink->push_back("Configure " + Text);
    }
    void Awake() override {
        // Looks the button up during Awake and keeps the result, so a test can tell later whether
        // the children existed at that moment. An empty path counts as not found.
        ButtonFoundInAwake = !ButtonPath.empty() && GetGameObject().Find(ButtonPath) != nullptr;
        if (Sink) Sink->push_back("Awake " + Text);
    }
};

// The root's Label refers to a grandchild, so its lookup succeeds only if the children are built
// before the root wakes. Hidden starts inactive, which separates being configured from being
// awake.
constexpr const char* MsgBoxJson = R"({
  "name": "MsgBox",
  "position": [1, 2, 3],
  "rotation": [0, 90, 0],
  "components": [ {"type": "Label", "text": "title", "button": "Panel/BtnOk"} ],
  "children": [
    {"name": "Panel", "scale": [2, 2, 2], "rect": {"anchor": "center"}, "children": [
      {"name": "BtnOk", "position": [0, -1, 0], "components": [ {"type": "Label", "text": "ok"} ]},
      {"name": "Hidden", "active": false, "components": [ {"type": "Label", "text": "hidden"} ]}
    ]}
  ]
})";

class TemplateTest : public EngineTest {
protected:
    // Registration has to come before any Instantiate call, or "Label" would be skipped as an
    // unknown type.
    TemplateTest() {
        engine->RegisterComponentType<Label>("Label");
        Label::Sink = &journal;
    }
    // Sink outlives the fixture, so it is cleared here, before the base class part is destroyed.
    // Otherwise a later Label would write through a dangling pointer.
    ~TemplateTest() override { Label::Sink = nullptr; }
};

TEST_F(TemplateTest, InstantiatesTheTreeWithRegisteredComponentsConfiguredBeforeAwake) {
    WriteAsset("UI/MsgBox.json", MsgBoxJson);
    GameObject* box = world().Instantiate("UI/MsgBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetName(), "MsgBox");
    EXPECT_EQ(box->GetTransform().Position(), glm::vec3(1, 2, 3));
    // The path is relative to the box and leaves out the box's own name.
    GameObject* ok = box->Find("Panel/BtnOk");
    ASSERT_NE(ok, nullptr);
    // Panel scale 2 doubles the child's offset; the box's 90 degree yaw leaves a y offset alone.
    EXPECT_NEAR(ok->GetTransform().Position().y, 0.0f, 1e-5f);

    Label* title = box->GetComponent<Label>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text, "title");
    EXPECT_TRUE(title->ButtonFoundInAwake) << "Awake must see the whole tree";
    // Every component is configured before any wakes; the inactive one does not wake.
    EXPECT_THAT(journal, ElementsAre("Configure title", "Configure ok", "Configure hidden", "Awake title", "Awake ok"));
    GameObject* hidden = box->Find("Panel/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->GetComponent<Label>()->HasAwoken());
    // Activation wakes the component within this call; no frame has to run in between.
    hidden->SetActive(true);
    EXPECT_TRUE(hidden->GetComponent<Label>()->HasAwoken());
}

TEST_F(TemplateTest, InstantiateAtPositionAndUnderAParent) {
    WriteAsset("Entity/Role.json", R"({"position": [5, 5, 5], "components": [{"type": "Label", "text": "r"}]})");
    auto& parent = world().CreateGameObject("Parent");
    parent.GetTransform().SetPosition({10, 0, 0});

    // With only a parent given, the template's position is local to it: parent x 10 plus 5 gives
    // 15.
    GameObject* underParent = world().Instantiate("Entity/Role", &parent);
    ASSERT_NE(underParent, nullptr);
    EXPECT_EQ(underParent->GetName(), "Role") << "the file name is the default name";
    EXPECT_EQ(underParent->GetParent(), &parent);
    EXPECT_EQ(underParent->GetTransform().Position(), glm::vec3(15, 5, 5));

    const glm::quat yaw = Transform::FromEuler({0, 180, 0});
    // An explicit position is in world space and replaces the template's own, so neither the
    // parent's x of 10 nor the template's 5, 5, 5 shows in the result.
    GameObject* placed = world().Instantiate("Entity/Role", glm::vec3(1, 0, 1), yaw, &parent);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetTransform().Position(), glm::vec3(1, 0, 1));
    // A yaw of 180 degrees turns forward from +Z to -Z.
    EXPECT_NEAR(placed->GetTransform().Forward().z, -1.0f, 1e-5f);
}

TEST_F(TemplateTest, MissingTemplateIsNoneWithAnErrorLine) {
    LogCapture capture;
    EXPECT_EQ(world().Instantiate("UI/Nothing"), nullptr);
    EXPECT_TRUE(capture.Contains("Instantiate: no template at 'UI/Nothing'"));
    // The failed call leaves no half-made object in the world.
    EXPECT_EQ(world().ObjectCount(), 0u);
}

// Reason is a fragment of the expected log line and also serves as the printed form of the case.
struct BadTemplateCase {
    const char* Json;
    const char* Reason;
    friend std::ostream& operator<<(std::ostream& out, const BadTemplateCase& c) { return out << c.Reason; }
};

// Derives from TemplateTest so that Label is registered here too and a refusal can't come from an
// unknown type.
class BadTemplates : public TemplateTest, public ::testing::WithParamInterface<BadTemplateCase> {};

TEST_P(BadTemplates, AreRefusedWithTheReason) {
    WriteAsset("UI/Bad.json", GetParam().Json);
    LogCapture capture;
    EXPECT_EQ(world().Instantiate("UI/Bad"), nullptr);
    EXPECT_TRUE(capture.Contains(GetParam().Reason)) << capture.Lines().back().Text;
}

// The first case fails in the JSON parser; the others are valid JSON whose root, position,
// component entry or children have the wrong shape.
INSTANTIATE_TEST_SUITE_P(Cases, BadTemplates,
                         ::testing::Values(BadTemplateCase{"{not json", "not valid JSON"},
                                           BadTemplateCase{"[1, 2]", "a node must be an object"},
                                           BadTemplateCase{R"({"position": [1, 2]})", "'position' must be"},
                                           BadTemplateCase{R"({"components": [{"text": "x"}]})", "needs a \"type\""},
                                           BadTemplateCase{R"({"children": {}})", "'children' must be an array"}));

// The unknown type stands first in the list, so finding the Label after it shows that the
// remaining components are still processed.
TEST_F(TemplateTest, UnknownComponentTypeIsSkippedAndTheObjectStillMade) {
    WriteAsset("UI/Odd.json", R"({"components": [{"type": "Nope"}, {"type": "Label", "text": "kept"}]})");
    LogCapture capture;
    GameObject* odd = world().Instantiate("UI/Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(capture.Contains("unknown component type 'Nope'"));
    EXPECT_EQ(odd->GetComponent<Label>()->Text, "kept");
}

TEST_F(TemplateTest, ObjectMadeFromATemplateCanBeCopied) {
    WriteAsset("UI/Cell.json", R"({"components": [{"type": "Label", "text": "cell"}], "children": [{"name": "Icon"}]})");
    GameObject* cell = world().Instantiate("UI/Cell");
    ASSERT_NE(cell, nullptr);
    // Changes made after instantiation must reach the copy: it takes the new name and the inactive
    // state, not the values from the JSON.
    cell->SetActive(false);
    cell->SetName("Template");
    auto& content = world().CreateGameObject("Content");
    GameObject* copy = world().Instantiate(*cell, &content);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Template");
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_NE(copy->Find("Icon"), nullptr);
    copy->SetActive(true);
    EXPECT_TRUE(copy->GetComponent<Label>()->HasAwoken());

    LogCapture capture;
    // Content was made in code, not from a template, so the copy is refused with null and a log
    // line.
    EXPECT_EQ(world().Instantiate(content), nullptr);
    EXPECT_TRUE(capture.Contains("cannot be copied"));
}

TEST_F(TemplateTest, FactoryCanRefuseOrThrowWithoutBreakingTheTree) {
    // An exception from a factory costs only that component. The object and its child are still
    // made, and the log names the type, the object (T, from the file name) and the exception's
    // text.
    engine->GetComponentTypes().Register("Throws", [](GameObject&, const nlohmann::json&) -> Component* {
        throw std::runtime_error("bad settings");
    });
    WriteAsset("UI/T.json", R"({"components": [{"type": "Throws"}], "children": [{"name": "C"}]})");
    LogCapture capture;
    GameObject* made = world().Instantiate("UI/T");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->Find("C"), nullptr);
    EXPECT_TRUE(capture.Contains("component 'Throws' on 'T': bad settings"));
}

}  // namespace
}  // namespace sw::test
