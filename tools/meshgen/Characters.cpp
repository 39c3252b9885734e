// Players and creatures: boxy bodies with each part rigid on one joint, clips as pose
// functions of t in [0, 1] (looping clips end where they start).
#include "tools/meshgen/Models.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace meshgen {

namespace {

// Since t runs over [0, 1], a whole number of cycles brings the sine back to its starting value,
// so a looping clip that uses it has no jump at the seam. The phase is a fraction of a turn:
// Wave(t, 1, 0.25) starts at 1, a quarter turn ahead of Wave(t).
float Wave(float t, float cycles = 1.0f, float phase = 0.0f) {
    return std::sin(glm::two_pi<float>() * (cycles * t + phase));
}

// 0 -> 1 -> 0 over t, smooth.
float Hump(float t) { return 0.5f - 0.5f * std::cos(glm::two_pi<float>() * t); }

// Eases from 0 to 1 with zero slope at both ends. The input has to stay within [0, 1], because the
// cubic turns back outside it: Ease(1.5) is 2.25 * 0 = 0. That is why callers clamp with std::min
// or std::max first.
float Ease(float t) { return t * t * (3 - 2 * t); }

}  // namespace

// Builds the skeleton, hangs coloured boxes on it, then adds the clips. Player and zombie share
// joints and clip names, so they differ only in colours, a few extra boxes and the numbers in the
// poses.
MeshBuilder Humanoid(bool zombie) {
    MeshBuilder m;
    const Color skin = zombie ? Rgb(0x7fae5a) : Rgb(0xe8b98e);
    const Color shirt = zombie ? Rgb(0x5b4a6e) : Rgb(0x2f7fd0);
    const Color trousers = zombie ? Rgb(0x3b3b33) : Rgb(0x5a4330);
    const Color hair = zombie ? Rgb(0x2c3a22) : Rgb(0x3a2616);
    const Color shoe = Rgb(0x2b2118);

    // Joint positions are relative to the parent, while the boxes further down are in model space.
    // The chest therefore sits at 1.0 + 0.2 + 0.25 = 1.45. A parent must be created before its
    // children, since its returned index is what links them.
    const int hips = m.Joint("Hips", -1, {0, 1.0f, 0});
    const int spine = m.Joint("Spine", hips, {0, 0.2f, 0});
    const int chest = m.Joint("Chest", spine, {0, 0.25f, 0});
    const int head = m.Joint("Head", chest, {0, 0.22f, 0});
    // The right side is -X for a model facing +Z.
    const int upperArmR = m.Joint("UpperArm.R", chest, {-0.3f, 0.12f, 0});
    // The elbow comes out at 1.45 + 0.12 - 0.3 = 1.27. Moving a joint does not move its boxes, so
    // a changed limb length needs the matching box changed too, or the limb will bend away from
    // its visible seam.
    const int lowerArmR = m.Joint("LowerArm.R", upperArmR, {0, -0.3f, 0});
    const int handR = m.Joint("Hand.R", lowerArmR, {0, -0.28f, 0});
    const int upperArmL = m.Joint("UpperArm.L", chest, {0.3f, 0.12f, 0});
    const int lowerArmL = m.Joint("LowerArm.L", upperArmL, {0, -0.3f, 0});
    const int handL = m.Joint("Hand.L", lowerArmL, {0, -0.28f, 0});
    const int upperLegR = m.Joint("UpperLeg.R", hips, {-0.13f, -0.05f, 0});
    // The knee lies at 1.0 - 0.05 - 0.45 = 0.5, exactly where the thigh box (0.5 to 0.94) meets
    // the shin box (0.1 to 0.5).
    const int lowerLegR = m.Joint("LowerLeg.R", upperLegR, {0, -0.45f, 0});
    const int upperLegL = m.Joint("UpperLeg.L", hips, {0.13f, -0.05f, 0});
    const int lowerLegL = m.Joint("LowerLeg.L", upperLegL, {0, -0.45f, 0});

    // Body (model space of the rest pose).
    m.Box({0, 1.05f, 0}, {0.46f, 0.22f, 0.26f}, trousers, hips);
    m.Box({0, 1.3f, 0}, {0.48f, 0.3f, 0.28f}, shirt, spine);
    m.Box({0, 1.57f, 0}, {0.58f, 0.26f, 0.32f}, shirt, chest);
    m.Box({0, 1.69f, 0}, {0.14f, 0.08f, 0.14f}, skin, head);
    m.Box({0, 1.88f, 0.01f}, {0.34f, 0.34f, 0.32f}, skin, head);
    m.Box({0, 2.06f, -0.02f}, {0.36f, 0.08f, 0.36f}, hair, head);
    m.Box({0, 1.95f, -0.17f}, {0.36f, 0.26f, 0.06f}, hair, head);
    // Eyes, so the facing reads from close by.
    const Color eye = zombie ? Rgb(0xd03020) : Rgb(0x1a1a1a);
    m.Box({-0.08f, 1.92f, 0.17f}, {0.06f, 0.05f, 0.02f}, eye, head);
    m.Box({0.08f, 1.92f, 0.17f}, {0.06f, 0.05f, 0.02f}, eye, head);
    for (int side : {-1, 1}) {
        const bool right = side < 0;
        // The arm box is 0.15 wide, so its inner face is at 0.36 - 0.075 = 0.285, just inside the
        // chest's half width of 0.29. A larger value would open a gap at the shoulder.
        const float x = 0.36f * side;
        m.Box({x, 1.5f, 0}, {0.15f, 0.32f, 0.16f}, shirt, right ? upperArmR : upperArmL);
        m.Box({x, 1.2f, 0}, {0.13f, 0.3f, 0.14f}, zombie ? Rgb(0x6d9a4b) : skin, right ? lowerArmR : lowerArmL);
        m.Box({x, 0.88f, 0.01f}, {0.12f, 0.12f, 0.12f}, skin, right ? handR : handL);
        const float lx = 0.13f * side;
        m.Box({lx, 0.72f, 0}, {0.18f, 0.44f, 0.2f}, trousers, right ? upperLegR : upperLegL);
        m.Box({lx, 0.3f, 0}, {0.16f, 0.4f, 0.18f}, trousers, right ? lowerLegR : lowerLegL);
        // The shoe has no joint of its own and follows the shin. Centred at 0.05 with height 0.1,
        // its sole is at y = 0, which makes the origin of the model the ground between the feet.
        m.Box({lx, 0.05f, 0.05f}, {0.17f, 0.1f, 0.28f}, shoe, right ? lowerLegR : lowerLegL);
    }
    if (zombie) {
        // Torn shirt and a bare rib, readable from above as a different silhouette colour.
        m.Box({0.1f, 1.42f, 0.15f}, {0.16f, 0.12f, 0.02f}, Rgb(0xa3423a), spine);
        m.Box({-0.12f, 1.25f, -0.15f}, {0.12f, 0.1f, 0.02f}, skin, spine);
    }

    // The zombie reaches forward with both arms in every clip but attack and death.
    const float reach = zombie ? -75.0f : 0.0f;
    // Angles are in degrees, and a negative X turn brings a hanging arm forward, towards +Z. The
    // swing is added on the right and subtracted on the left, so the arms move in opposition
    // around the reach angle. The bend is negated so that forearms fold forward.
    auto arms = [&](Pose& p, float swing, float bend) {
        p.Euler[upperArmR] = {reach + swing, 0, zombie ? 0.0f : -4.0f};
        p.Euler[upperArmL] = {reach - swing, 0, zombie ? 0.0f : 4.0f};
        p.Euler[lowerArmR] = {-bend, 0, 0};
        p.Euler[lowerArmL] = {-bend, 0, 0};
    };
    // A positive swing moves the right leg forward but, in arms(), the right arm back. Passing the
    // same wave to both therefore gives the natural cross gait.
    auto legs = [&](Pose& p, float swing, float knee) {
        p.Euler[upperLegR] = {-swing, 0, 0};
        p.Euler[upperLegL] = {swing, 0, 0};
        // Only the leg that is forward bends its knee, and the bend grows with the swing, reaching
        // the full knee angle at a swing of 30. Walk peaks at 30 * 28 / 30 = 28 degrees and run at
        // 55 * 48 / 30 = 88.
        p.Euler[lowerLegR] = {knee * std::max(0.0f, swing) / 30.0f, 0, 0};
        p.Euler[lowerLegL] = {knee * std::max(0.0f, -swing) / 30.0f, 0, 0};
    };

    // Each term is a whole wave or a Hump, so the pose at t = 1 equals the one at t = 0 and the
    // clip can repeat.
    m.Clip("idle", 2.0f, 8, [&](float t) {
        Pose p;
        p.Euler[chest] = {2.0f * Wave(t), 0, 0};
        p.Euler[head] = {zombie ? 12.0f : 0.0f, 0, zombie ? 6.0f * Wave(t) : 0.0f};
        arms(p, 3.0f * Wave(t), 6.0f);
        p.Offset[hips] = {0, -0.015f * Hump(t), 0};
        return p;
    });
    const float walkLean = zombie ? 10.0f : 3.0f;
    m.Clip("walk", zombie ? 1.3f : 1.0f, 16, [&](float t) {
        Pose p;
        p.Euler[spine] = {walkLean, 0, 0};
        legs(p, 28.0f * Wave(t), 30.0f);
        arms(p, (zombie ? 8.0f : 26.0f) * Wave(t), 10.0f);
        // The absolute value gives two rises per cycle, one for each step. The hips go from -0.03
        // when the legs pass each other to +0.01 at full stride.
        p.Offset[hips] = {0, 0.04f * std::abs(Wave(t)) - 0.03f, 0};
        return p;
    });
    m.Clip("run", 0.6f, 12, [&](float t) {
        Pose p;
        p.Euler[spine] = {14.0f, 0, 0};
        legs(p, 48.0f * Wave(t), 55.0f);
        arms(p, (zombie ? 15.0f : 45.0f) * Wave(t), 60.0f);
        p.Offset[hips] = {0, 0.08f * std::abs(Wave(t)) - 0.06f, 0};
        return p;
    });
    m.Clip("attack", 0.8f, 16, [&](float t) {
        Pose p;
        // Wind up behind the shoulder, then strike down in front.
        const float wind = t < 0.4f ? Ease(t / 0.4f) : 1.0f - Ease(std::min(1.0f, (t - 0.4f) / 0.25f));
        // The factor 0.5 uses only the rising half of Hump, so strike climbs from 0 at t = 0.4 to
        // 1 at t = 1. The clip thus ends in the struck pose, with the right arm at -70, and does
        // not return to rest.
        const float strike = t < 0.4f ? 0.0f : Hump(std::min(1.0f, (t - 0.4f) / 0.6f) * 0.5f);
        p.Euler[upperArmR] = {-150.0f * wind - 70.0f * strike, 0, 0};
        p.Euler[lowerArmR] = {-30.0f * wind, 0, 0};
        // The zombie brings its left arm forward along with the right, while the player's left arm
        // goes back during the wind-up as a counterweight.
        p.Euler[upperArmL] = {zombie ? -90.0f * strike : 20.0f * wind, 0, 0};
        // The Y turn draws the right shoulder back by 20 degrees with the wind-up and pushes it 15
        // degrees forward with the strike. The lean likewise goes from 8 degrees back to 18
        // forward.
        p.Euler[spine] = {-8.0f * wind + 18.0f * strike, -20.0f * wind + 15.0f * strike, 0};
        legs(p, 12.0f * strike, 10.0f);
        return p;
    });
    m.Clip("operate", 1.2f, 12, [&](float t) {
        Pose p;
        // Bend down and work the ground with both hands.
        const float bend = Ease(std::min(1.0f, t * 4.0f));
        const float back = 1.0f - Ease(std::max(0.0f, (t - 0.85f) / 0.15f));
        // Three strokes per clip, added to one arm and subtracted from the other so the hands work
        // alternately. The envelope fades the strokes along with the stoop.
        const float dig = Wave(t, 3.0f);
        p.Euler[spine] = {40.0f * bend * back, 0, 0};
        p.Euler[chest] = {15.0f * bend * back, 0, 0};
        p.Euler[upperArmR] = {(-60.0f + 15.0f * dig) * bend * back, 0, 0};
        p.Euler[upperArmL] = {(-60.0f - 15.0f * dig) * bend * back, 0, 0};
        legs(p, 0.0f, 0.0f);
        p.Euler[upperLegR] = {-25.0f * bend * back, 0, 0};
        p.Euler[upperLegL] = {-25.0f * bend * back, 0, 0};
        p.Euler[lowerLegR] = {40.0f * bend * back, 0, 0};
        p.Euler[lowerLegL] = {40.0f * bend * back, 0, 0};
        p.Offset[hips] = {0, -0.18f * bend * back, 0};
        return p;
    });
    m.Clip("chop", 1.0f, 16, [&](float t) {
        Pose p;
        // Two-handed swing from over the shoulder into the trunk, twice.
        const float s = Hump(t * 2.0f);
        // A blend by s between arms raised over the shoulder (-160) and arms at the trunk (-40).
        // At both ends of the clip s is 0, so repeats join, but the clip begins with the arms
        // already at -40 and not hanging.
        p.Euler[upperArmR] = {-160.0f * s + -40.0f * (1 - s), 0, -20.0f * s};
        p.Euler[upperArmL] = {-150.0f * s + -40.0f * (1 - s), 0, 30.0f};
        p.Euler[lowerArmR] = {-20.0f, 0, 0};
        p.Euler[lowerArmL] = {-30.0f, 0, 0};
        p.Euler[spine] = {-10.0f * s + 15.0f * (1 - s), 25.0f * s - 10.0f, 0};
        return p;
    });
    m.Clip("eat", 1.0f, 10, [&](float t) {
        Pose p;
        const float lift = Hump(t);
        // Blends from the resting reach to -70 at the mouth. The player's arm rises from 0,
        // whereas the zombie's, already at -75, hardly moves at the shoulder and does its lifting
        // with the elbow.
        p.Euler[upperArmR] = {reach * (1 - lift) - 70.0f * lift, 0, 25.0f * lift};
        p.Euler[lowerArmR] = {-110.0f * lift, 0, 0};
        // The four chewing nods are scaled by lift, so they fade in and out with the hand and the
        // head is level at both ends.
        p.Euler[head] = {-10.0f * lift + 8.0f * Wave(t, 4.0f) * lift, 0, 0};
        p.Euler[upperArmL] = {reach, 0, 4.0f};
        return p;
    });
    m.Clip("death", 1.2f, 12, [&](float t) {
        Pose p;
        // Knees give, then the body falls backwards flat on the ground.
        const float fall = Ease(std::min(1.0f, t / 0.8f));
        // The hips are the root, so this one turn carries the whole body onto its back.
        p.Euler[hips] = {-88.0f * fall, 0, 0};
        // Lowers the hips from 1.0 to 0.22. That is slightly more than the chest's half depth of
        // 0.16, so the back comes to lie close to the ground.
        p.Offset[hips] = {0, -0.78f * fall, -0.1f * fall};
        p.Euler[upperArmR] = {-160.0f * fall, 0, -20.0f * fall};
        p.Euler[upperArmL] = {-160.0f * fall, 0, 20.0f * fall};
        p.Euler[upperLegR] = {-10.0f * fall, 0, 0};
        p.Euler[upperLegL] = {-25.0f * fall, 0, 0};
        p.Euler[lowerLegL] = {40.0f * fall, 0, 0};
        p.Euler[head] = {20.0f * fall, 0, 0};
        return p;
    });
    return m;
}

namespace {

// ShapeOf fills this by position. Swapping or inserting a float here still compiles but shifts the
// numbers of each species, so the rows there must change with it.
struct CreatureShape {
    float BodyLength, BodyWidth, BodyHeight, LegLength, LegThickness;
    float NeckLength, HeadSize, TailLength;
    Color Body, Belly, Head, Leg;
};

CreatureShape ShapeOf(ECreature kind) {
    switch (kind) {
    case ECreature::Rabbit:
        return {0.55f, 0.34f, 0.32f, 0.16f, 0.08f, 0.08f, 0.24f, 0.06f, Rgb(0xc9b49a), Rgb(0xf1e8dc), Rgb(0xc9b49a), Rgb(0xb39f86)};
    case ECreature::Wolf:
        return {1.3f, 0.42f, 0.45f, 0.55f, 0.13f, 0.25f, 0.34f, 0.55f, Rgb(0x6f7278), Rgb(0xb9b9b4), Rgb(0x7d8087), Rgb(0x5c5f64)};
    case ECreature::Boar:
        return {1.35f, 0.65f, 0.6f, 0.38f, 0.17f, 0.12f, 0.45f, 0.2f, Rgb(0x5b3a26), Rgb(0x7a563c), Rgb(0x4d3020), Rgb(0x3d2618)};
    case ECreature::Deer:
        return {1.35f, 0.42f, 0.5f, 0.85f, 0.11f, 0.5f, 0.3f, 0.15f, Rgb(0xb07a45), Rgb(0xe8d4b5), Rgb(0xa56f3e), Rgb(0x8c5d33)};
    }
    // Reached only for a value that is none of the listed kinds. The shape then has zero in each
    // dimension, so a new species needs its own row above.
    return {};
}

}  // namespace

// Derives joints, boxes and clips from one set of proportions. The origin is on the ground under
// the middle of the body, and the animal faces +Z with its right side at -X.
MeshBuilder Creature(ECreature kind) {
    MeshBuilder m;
    const CreatureShape s = ShapeOf(kind);
    // Puts the underside of the body at exactly LegLength. For the wolf this is 0.55 + 0.225 =
    // 0.775.
    const float bodyY = s.LegLength + s.BodyHeight * 0.5f;
    const float front = s.BodyLength * 0.5f;

    const int body = m.Joint("Body", -1, {0, bodyY, 0});
    const int neck = m.Joint("Neck", body, {0, s.BodyHeight * 0.3f, front * 0.9f});
    const int headJ = m.Joint("Head", neck, {0, s.NeckLength * 0.7f, s.NeckLength * 0.5f});
    // Relative to the body joint, this lies above the underside, so the legs hinge inside the body
    // and no gap shows when they swing.
    const float legTop = -s.BodyHeight * 0.3f;
    const float legX = s.BodyWidth * 0.35f;
    const float legZ = front * 0.7f;
    const int legFR = m.Joint("Leg.FR", body, {-legX, legTop, legZ});
    const int legFL = m.Joint("Leg.FL", body, {legX, legTop, legZ});
    const int legBR = m.Joint("Leg.BR", body, {-legX, legTop, -legZ});
    const int legBL = m.Joint("Leg.BL", body, {legX, legTop, -legZ});
    const int tail = m.Joint("Tail", body, {0, s.BodyHeight * 0.25f, -front});

    m.Box({0, bodyY, 0}, {s.BodyWidth, s.BodyHeight, s.BodyLength}, s.Body, body);
    // The slab reaches from 0.525 to 0.375 of the body height below the centre, so it juts out by
    // 0.025 of that height and is not hidden inside the body box.
    m.Box({0, bodyY - s.BodyHeight * 0.45f, 0}, {s.BodyWidth * 0.8f, s.BodyHeight * 0.15f, s.BodyLength * 0.8f}, s.Belly, body);
    // The neck joint's position again, this time in model space for the boxes. It has to change
    // together with the joint above, or the neck will turn about a point away from its base.
    const glm::vec3 neckBase(0, bodyY + s.BodyHeight * 0.3f, front * 0.9f);
    // Skips the neck for the rabbit, whose 0.08 is too short to show; the shortest of the others
    // is the boar's 0.12.
    if (s.NeckLength > 0.1f)
        m.Box(neckBase + glm::vec3(0, s.NeckLength * 0.35f, s.NeckLength * 0.25f),
              {s.HeadSize * 0.6f, s.NeckLength, s.HeadSize * 0.6f}, s.Body, neck, Euler(35, 0, 0));
    // The first two terms are the head joint in model space, and the last moves the box up and
    // forward from it, so the head nods about a point low and behind its centre. For the wolf the
    // result is about (0, 1.153, 0.812).
    const glm::vec3 headC = neckBase + glm::vec3(0, s.NeckLength * 0.7f, s.NeckLength * 0.5f) + glm::vec3(0, s.HeadSize * 0.2f, s.HeadSize * 0.3f);
    m.Box(headC, {s.HeadSize * 0.9f, s.HeadSize * 0.8f, s.HeadSize}, s.Head, headJ);
    const Color eye = Rgb(0x111111);
    // The head's side is at 0.45 of HeadSize and the eye is centred at 0.46, so part of its 0.02
    // thickness stands out from the surface.
    m.Box(headC + glm::vec3(-s.HeadSize * 0.46f, s.HeadSize * 0.15f, s.HeadSize * 0.2f), glm::vec3(0.02f, s.HeadSize * 0.15f, s.HeadSize * 0.15f), eye, headJ);
    m.Box(headC + glm::vec3(s.HeadSize * 0.46f, s.HeadSize * 0.15f, s.HeadSize * 0.2f), glm::vec3(0.02f, s.HeadSize * 0.15f, s.HeadSize * 0.15f), eye, headJ);
    for (const auto& [joint, pos] : {std::pair{legFR, glm::vec3(-legX, 0, legZ)}, std::pair{legFL, glm::vec3(legX, 0, legZ)},
                                     std::pair{legBR, glm::vec3(-legX, 0, -legZ)}, std::pair{legBL, glm::vec3(legX, 0, -legZ)}}) {
        const float top = bodyY + legTop;
        // Spans 0.02 to top + 0.02. The gap at the ground is covered by the foot box, which goes
        // from 0 to 0.06.
        m.Box({pos.x, top * 0.5f + 0.02f, pos.z}, {s.LegThickness, top, s.LegThickness}, s.Leg, joint);
        m.Box({pos.x, 0.03f, pos.z + 0.02f}, {s.LegThickness * 1.1f, 0.06f, s.LegThickness * 1.3f}, Rgb(0x2a2018), joint);
    }
    // Repeats the tail joint in model space, so both must be kept in step.
    const glm::vec3 tailBase(0, bodyY + s.BodyHeight * 0.25f, -front);
    switch (kind) {
    case ECreature::Rabbit:
        m.Ball(tailBase + glm::vec3(0, 0, -0.03f), glm::vec3(0.08f), Rgb(0xffffff), tail);
        // Long ears, the rabbit's mark from above.
        for (float x : {-0.06f, 0.06f})
            m.Box(headC + glm::vec3(x, s.HeadSize * 0.75f, -0.04f), {0.06f, 0.32f, 0.1f}, Rgb(0xd8c4aa), headJ, Euler(-15, 0, x * 100));
        break;
    case ECreature::Wolf:
        m.Box(tailBase + glm::vec3(0, -0.15f, -0.25f), {0.12f, 0.12f, s.TailLength}, s.Body, tail, Euler(35, 0, 0));
        m.Box(headC + glm::vec3(0, -0.06f, s.HeadSize * 0.6f), {0.16f, 0.14f, 0.26f}, s.Belly, headJ);
        for (float x : {-0.1f, 0.1f})
            m.Prism(headC + glm::vec3(x, s.HeadSize * 0.38f, -0.05f), 0.06f, 0.0f, 0.16f, 4, s.Head, headJ);
        break;
    case ECreature::Boar:
        m.Box(tailBase + glm::vec3(0, -0.05f, -0.05f), {0.05f, 0.05f, s.TailLength}, s.Leg, tail, Euler(40, 0, 0));
        m.Box(headC + glm::vec3(0, -0.05f, s.HeadSize * 0.6f), {0.22f, 0.2f, 0.16f}, Rgb(0xb57b6a), headJ);
        for (float x : {-0.13f, 0.13f})
            m.Prism(headC + glm::vec3(x, -0.1f, s.HeadSize * 0.55f), 0.035f, 0.0f, 0.2f, 4, Rgb(0xf2ead6), headJ, Euler(-30, 0, 0));
        // Bristly ridge along the back.
        m.Box({0, bodyY + s.BodyHeight * 0.55f, 0}, {0.12f, 0.1f, s.BodyLength * 0.8f}, Rgb(0x2e1d12), body);
        break;
    case ECreature::Deer:
        m.Box(tailBase + glm::vec3(0, 0, -0.04f), {0.1f, 0.14f, 0.08f}, Rgb(0xfaf4ea), tail);
        m.Box(headC + glm::vec3(0, -0.05f, s.HeadSize * 0.55f), {0.16f, 0.14f, 0.2f}, s.Belly, headJ);
        // Antlers: two branching tines each.
        for (float x : {-1.0f, 1.0f}) {
            // Here x is a side sign and not an offset as in the ear loops. It mirrors both the
            // position and the roll, so the antlers spread outwards on either side.
            const glm::vec3 base = headC + glm::vec3(0.08f * x, s.HeadSize * 0.4f, -0.04f);
            m.Prism(base, 0.03f, 0.015f, 0.45f, 4, Rgb(0xd9c7a0), headJ, Euler(-10, 0, -25 * x));
            m.Prism(base + glm::vec3(0.1f * x, 0.25f, 0), 0.02f, 0.0f, 0.25f, 4, Rgb(0xd9c7a0), headJ, Euler(30, 0, -50 * x));
        }
        break;
    }

    const float stride = kind == ECreature::Rabbit ? 35.0f : 30.0f;
    m.Clip("idle", 2.0f, 8, [&](float t) {
        Pose p;
        p.Euler[neck] = {8.0f * Hump(t), 0, 0};
        p.Euler[headJ] = {0, 12.0f * Wave(t), 0};
        p.Euler[tail] = {0, 20.0f * Wave(t, 2.0f), 0};
        return p;
    });
    m.Clip("walk", 0.8f, 16, [&](float t) {
        Pose p;
        const float a = stride * Wave(t);
        // Diagonal legs share a sign, which makes the walk a trot-like gait in which each front
        // leg moves with the opposite back leg.
        p.Euler[legFR] = {-a, 0, 0};
        p.Euler[legBL] = {-a, 0, 0};
        p.Euler[legFL] = {a, 0, 0};
        p.Euler[legBR] = {a, 0, 0};
        p.Euler[neck] = {4.0f * Wave(t, 2.0f), 0, 0};
        p.Euler[tail] = {0, 15.0f * Wave(t), 0};
        p.Offset[body] = {0, 0.02f * std::abs(Wave(t)), 0};
        return p;
    });
    m.Clip("run", 0.45f, 12, [&](float t) {
        Pose p;
        // Gallop: front and back pairs in turn, the body rocking.
        const float a = (stride + 20.0f) * Wave(t);
        p.Euler[legFR] = {-a, 0, 0};
        // The second leg of each pair swings only 0.8 as far, so the two do not cover each other
        // exactly when seen from the side.
        p.Euler[legFL] = {-a * 0.8f, 0, 0};
        p.Euler[legBR] = {a, 0, 0};
        p.Euler[legBL] = {a * 0.8f, 0, 0};
        // The quarter-turn phase makes the rocking strongest, 6 degrees, when the legs pass the
        // middle, and zero at full stretch. The body starts tilted, but t = 1 matches t = 0.
        p.Euler[body] = {6.0f * Wave(t, 1.0f, 0.25f), 0, 0};
        p.Euler[neck] = {-10.0f, 0, 0};
        p.Offset[body] = {0, 0.08f * std::abs(Wave(t)), 0};
        p.Euler[tail] = {-30.0f, 0, 0};
        return p;
    });
    m.Clip("attack", 0.6f, 12, [&](float t) {
        Pose p;
        // Lunge: head down and forward, the body thrown ahead and back.
        const float l = Hump(t);
        p.Euler[body] = {10.0f * l, 0, 0};
        // The lunge scales with the animal: 0.25 * 1.3 = 0.325 for the wolf, about 0.14 for the
        // rabbit. Hump takes it back to the starting place by the end.
        p.Offset[body] = {0, -0.05f * l, 0.25f * l * s.BodyLength};
        p.Euler[neck] = {30.0f * l, 0, 0};
        p.Euler[headJ] = {-20.0f * l + 15.0f * Wave(t, 3.0f) * l, 0, 0};
        p.Euler[legFR] = {-30.0f * l, 0, 0};
        p.Euler[legFL] = {-30.0f * l, 0, 0};
        p.Euler[legBR] = {25.0f * l, 0, 0};
        p.Euler[legBL] = {25.0f * l, 0, 0};
        return p;
    });
    m.Clip("ready", 0.8f, 8, [&](float t) {
        Pose p;
        // Crouched, head low, swaying: about to spring.
        const float c = Ease(std::min(1.0f, t * 3.0f));
        // The drop depends on leg length, 0.102 for the deer and 0.019 for the rabbit, so short
        // legs are not pushed into the ground by a fixed amount.
        p.Offset[body] = {0, -0.12f * c * s.LegLength, -0.05f * c};
        p.Euler[body] = {8.0f * c, 0, 2.0f * Wave(t, 2.0f)};
        p.Euler[neck] = {25.0f * c, 0, 0};
        p.Euler[headJ] = {-15.0f * c, 6.0f * Wave(t, 2.0f), 0};
        p.Euler[legFR] = {-15.0f * c, 0, 0};
        p.Euler[legFL] = {-15.0f * c, 0, 0};
        p.Euler[legBR] = {20.0f * c, 0, 0};
        p.Euler[legBL] = {20.0f * c, 0, 0};
        p.Euler[tail] = {-20.0f * c, 0, 0};
        return p;
    });
    m.Clip("death", 1.0f, 10, [&](float t) {
        Pose p;
        // Topples onto its side and lies still.
        const float f = Ease(std::min(1.0f, t / 0.7f));
        p.Euler[body] = {0, 0, 85.0f * f};
        // Rolled by 85 degrees, the body stands on its width, so its centre must end about half a
        // width above the ground. The wolf's goes from 0.775 to 0.21.
        p.Offset[body] = {-0.1f * f, -(bodyY - s.BodyWidth * 0.5f) * f, 0};
        p.Euler[legFR] = {-20.0f * f, 0, 0};
        p.Euler[legBR] = {20.0f * f, 0, 0};
        p.Euler[neck] = {-20.0f * f, 0, 0};
        return p;
    });
    return m;
}

}  // namespace meshgen
