#include "vrel/names.hpp"

#include <array>
#include <cstdint>

namespace kelva_vrel {
namespace {

constexpr std::array<std::string_view, kFunctionCount> kFunctions = {
    "NullFunction", "sRotate", "sRotateByAxis", "sRotateToAxis", "sMove", "sMoveByAxis", "sMoveAlongAxis",
    "HeaderHook", "swordAI", "projectileAI", "chargeWeapon", "PlayerMain", "PrintParms", "LogParms",
    "PrintStringParm", "PrintSingleParm", "SpacePressed", "WaitOnTasks", "updatePlayerViewAttrib",
    "cameraController", "showObjRot", "showObj", "showObjLoc", "showObjPan", "showObjPanLoc", "lookObj",
    "showPlayer", "showPlayerPan", "lookKelva", "showKelva", "showKelvaLoc", "showKelvaPan", "showKelvaPanLoc",
    "PlayAnimation", "lockoutPlayer", "menuNew", "menuProc", "menuAddItem", "menuSelection", "YKD", "ykdAnim",
    "YKDpAnim", "YKDp", "Rotate", "RotateByAxis", "RotateToAxis", "WalkForward", "WalkBackward", "MoveForward",
    "MoveBackward", "MoveLeft", "MoveRight", "Move", "MoveByAxis", "MoveAlongAxis", "MoveObjectAxis",
    "MoveToLocation", "WanderToLocation", "MoveToMarker", "SetObjectLocation", "Wait", "DistanceFromStart",
    "Light", "LightRadius", "LightIntensity", "LightOff", "LightOffset", "LightFlicker", "FlickerLight",
    "LightFlickerOff", "LightSize", "LightSizeOff", "FxPhase", "FxFlickerOnOff", "FxFlickerDim", "FxLightSize",
    "Flat", "FlatSetTexture", "FlatOff", "FlatOffset", "FlatLikeStatic", "FlatAnimate", "FlatStop",
    "SetAttribute", "GetAttribute", "SetGlobalFlag", "TestGlobalFlag", "ResetGlobalFlag", "FacePlayer",
    "FacePlayerInertia", "FaceAngle", "FacePos", "FaceObject", "Sound", "FlatSound", "AmbientSound",
    "AmbientYkd", "Jump", "WaitNonMulti", "WaitOnDialog", "HideMe", "ShowMe", "Rnd", "QuickRnd", "MyId",
    "FaceLocation", "DistanceFromLocation", "LoadWorld", "SetAiType", "SetAiMode", "MyAiType", "MyAiMode",
    "GotoLocation", "Guard", "Animal", "TrueFunction", "TurnToPos", "AtPos", "TurnToAngle", "MovePos",
    "SetStartPosition", "GetMyAttr", "SetMyAttr", "GetFramePassed", "SpeedScale", "InKey", "PressKey",
    "ACTIVATE", "TorchActivate", "Deactivate", "ReleaseAnimation", "HoldAnimation", "PauseAnimation",
    "SetAction", "ResetAction", "ResetAllAction", "PushAnimation", "PushControlAnimation", "WaitAnimFrame",
    "WaitPlayerAnimFrame", "KillMyTasks", "ObjectLineUp", "ObjectParallelLineUp", "ObjectPickupLineUp",
    "LineUp", "WaitLineUp", "MoveAboveMe", "KillMe", "EndSound", "EndMySounds", "EndMySound", "StopAllSounds",
    "ViewGXA", "AnimateGXA", "PlayerOffset", "PlayerOffsettask", "Offset", "UnOffset", "BounceObject",
    "OffsetLocation", "DistanceToLocation", "ShowBitmap", "UnShowBitmap", "ReplenishHealth", "InRectangle",
    "InCircle", "ScriptParticles", "LightTorch", "UnlightTorch", "LoadStatic", "UnLoadStatic", "PointAt",
    "beginCombat", "endCombat", "isFighting", "isDead", "adjustHealth", "setHealth", "health", "adjustStrength",
    "setStrength", "strength", "adjustArmor", "setArmor", "armor", "shoot", "shootPlayer", "resurrect",
    "EnableObject", "DisableObject", "EnableTasks", "DisableTasks", "EnableScript", "DisableScript",
    "EnableHook", "DisableHook", "EnableCombat", "DisableCombat", "SetRotation", "SetPosition", "ResetRotation",
    "ResetPosition", "ReloadRotation", "ReloadPosition", "SetLocation", "AttachMe", "DetachMe", "DetachSlaves",
    "KillSlaves", "HideSlaves", "ShowSlaves", "EnableSlaves", "DisableSlaves", "IsSlave", "IsMaster",
    "FixSlaveAngle", "PlayerMoved", "PlayerTurned", "PlayerTurnedDirection", "PlayerMovementSpeed",
    "GetMovementSpeed", "PlayerHealth", "PlayerStatus", "PlayerCollide", "PlayerStand", "PlayerArmed",
    "PlayerHanging", "PlayerInSight", "PlayerDistance", "AcuratePlayerDistance", "PlayerFacing", "PlayerArcTan",
    "PlayerArc", "PlayerLooking", "PlayerTilt", "PlayerTiltRevx", "PlayerSnap", "PlayerLineUp",
    "PlayerParallelLineUp", "PlayerPickupLineUp", "MovePlayerAboveMe", "PushPlayer", "PopPlayer",
    "PlayerFaceObj", "PlayerOnScape", "PlayerCollideStatic", "WonGame", "MainloopExit", "PlayerFaceTalk",
    "PlayerForceTalk", "CollidePlayerWeapon", "ZapPlayer", "ZapPlayerNoKill", "ZapObject", "ZapObjectNoKill",
    "SendMessage", "ReceiveMessage", "IsMessageWaiting", "GetMessageSender", "GetMessageSenderId",
    "ReplySender", "DeleteMessage", "SendBroadcast", "ReceiveBroadcast", "DeleteBroadcast",
    "IsBroadcastWaiting", "GetBroadcastSender", "GetBroadcastSenderId", "ReplyBroadcastSender",
    "ResetGroupSync", "ResetUserSync", "SyncWithGroup", "SyncWithUser", "ChangeGroup", "ChangeUser",
    "PipeMyGroup", "PipeGroup", "PipeUser", "PipeMasters", "PipeSlaves", "PipeAroundMe", "PipeAroundPos",
    "PipeHidden", "MoveNodeMarker", "MoveNodeLocation", "MoveNodePosition", "AtNodeMarker", "AtNodeLocation",
    "AtNodePosition", "Wander", "DisableNodeMaps", "EnableNodeMaps", "MoveMarker", "MoveLocation",
    "MovePosition", "DrawSword", "SheathSword", "CheckPlayerWeapon", "DisplayHandModel", "DisplayHandItem",
    "DisplayHiltModel", "DisplayHiltItem", "HandItem", "HaveItem", "RemoveItem", "ItemUsed", "PushItem",
    "PopItem", "AddItem", "SubItem", "DropItem", "UseItem", "ShowItem", "ShowItemNoYkd", "ActiveItem",
    "PushAllItems", "PopAllItems", "DropAllItems", "SelectItem", "IsOnEdge", "IsHoldingWeapon",
    "IsSheathingSword", "IsDrawingSword", "IsDrawingOrSheathing", "IsCarryingWeapon", "IsCombatCapable",
    "IsShellScript", "IsWithinView", "IsWithinMap", "IsInAir", "IsLightingOrUnlighting", "IsUnlightingTorch",
    "IsLightingTorch", "IsInLava", "IsInDeepWater", "IsInWater", "IsBouncing", "OpenShell", "CountAiShells",
    "FindAiShell", "AddFlatEffect", "AddLightEffect", "GolemSteam", "DragonBreath", "DragonBreathTask",
    "QueueMovie", "TestTask", "XResetCamera", "SetPotion", "GetPotion", "AddLog", "Spare0Parm0", "Spare1Parm0",
    "Spare0Parm1", "Spare1Parm1", "Spare0Parm2", "Spare1Parm2", "Spare0Parm3", "Spare1Parm3", "Spare0Parm4",
    "Spare1Parm4", "Spare0Parm5", "Spare1Parm5", "Spare0Parm6", "Spare1Parm6", "Spare0Parm7", "Spare1Parm7",
    "showObjWorld", "showObjWorldPan", "DialogBegin", "DialogEnd", "MenuBegin", "MenuEnd",
};

constexpr std::array<std::string_view, kReferenceCount> kReferences = {
    "address", "next", "list", "parent", "linked", "grid", "id", "name", "ftype", "sflags",
    "runtime_local_list", "runtime_locals", "extra", "object_data", "static_data", "loaded_matrix", "data",
    "header", "pos.vx", "pos.vy", "pos.vz", "slave_pos.vx", "slave_pos.vy", "slave_pos.vz", "last_slave_pos.vx",
    "last_slave_pos.vy", "last_slave_pos.vz", "start_pos.vx", "start_pos.vy", "start_pos.vz", "last_pos.vx",
    "last_pos.vy", "last_pos.vz", "last_valid_flag", "last_valid_pos.vx", "last_valid_pos.vy",
    "last_valid_pos.vz", "angle.vx", "angle.vy", "angle.vz", "slave_angle.vx", "slave_angle.vy",
    "slave_angle.vz", "last_slave_angle.vx", "last_slave_angle.vy", "last_slave_angle.vz", "start_angle.vx",
    "start_angle.vy", "start_angle.vz", "last_angle.vx", "last_angle.vy", "last_angle.vz", "move.vx", "move.vy",
    "move.vz", "ov.vx", "ov.vy", "ov.vz", "size", "location", "yangle_change", "rope", "rope_id", "rope_wait",
    "slide_flag", "fall_flag", "jump_flag", "extra_flag", "extra_time", "action_flag", "action", "action_time",
    "arms_time", "jump_time", "jump_height", "origin", "origin_time", "origin_accum", "last_direction",
    "move_counter", "last_collide", "last_collide_count", "under_object", "under_surface", "surface_time",
    "ai_type", "ai_mode", "ai_delay", "ai_var1", "ai_var2", "ai_length", "node_map", "node", "dnode", "fdnode",
    "weapon_drawn", "torch_timer", "hand_item", "hand_pos.vx", "hand_pos.vy", "hand_pos.vz", "hand_angle.vx",
    "hand_angle.vy", "hand_angle.vz", "grip[0]", "grip[1]", "scabbard[0]", "scabbard[1]", "sphere_object",
    "fsphere_heap", "fspheres", "active", "hide", "dead", "invisible", "combat", "light", "flat", "anim",
    "anim_list", "frame", "handle", "last_frame", "last_handle", "panic_group", "message_index",
    "broadcast_index", "anchor", "hook_data", "script_data", "script_int", "script_pc", "script_return",
    "script_rv", "script_ret_rv", "attribute", "local_index", "string_index", "disable_script", "task[0]",
    "task[1]", "task[2]", "task[3]", "task[4]", "task[5]", "task_variable[0]", "task_variable[1]",
    "task_variable[2]", "task_variable[3]", "task_variable[4]", "task_variable[5]", "task_status[0]",
    "task_status[1]", "task_status[2]", "task_status[3]", "task_status[4]", "task_status[5]", "task_pause[0]",
    "task_pause[1]", "task_pause[2]", "task_pause[3]", "task_pause[4]", "task_pause[5]", "task_timer[0]",
    "task_timer[1]", "task_timer[2]", "task_timer[3]", "task_timer[4]", "task_timer[5]", "task_variable2[0]",
    "task_variable2[1]", "task_variable2[2]", "task_variable2[3]", "task_variable2[4]", "task_variable2[5]",
    "task_variable3[0]", "task_variable3[1]", "task_variable3[2]", "task_variable3[3]", "task_variable3[4]",
    "task_variable3[5]", "task_variable4[0]", "task_variable4[1]", "task_variable4[2]", "task_variable4[3]",
    "task_variable4[4]", "task_variable4[5]", "anim.address", "anim.current", "anim.next", "anim.next_speed",
    "anim.frame", "anim.speed", "anim.speed_count", "anim.stop_flag", "anim.halt_flag", "anim.hold_flag",
    "anim.rep_count", "anim.rewind_flag", "anim.loop_count", "anim.sound_handle", "anim.real_frame",
    "anim.max_group", "anim.pos.vx", "anim.pos.vy", "anim.pos.vz", "anim.angle.vx", "anim.angle.vy",
    "anim.angle.vz", "anim.last_angle.vx", "anim.last_angle.vy", "anim.last_angle.vz", "size.address",
    "size.orientation", "size.size.vx", "size.size.vy", "size.size.vz", "size.pos.vx", "size.pos.vy",
    "size.pos.vz", "size.psize.vx", "size.psize.vy", "size.psize.vz", "size.msize.vx", "size.msize.vy",
    "size.msize.vz",
};

constexpr unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; }

// Byte order of the case-folded texts.
constexpr int compare_folded(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A table's positions in folded order, to prove at compile time that no two
// names are equal under folding (the match would then depend on the probe order).
template <std::size_t N>
constexpr std::array<std::uint16_t, N> folded_order(const std::array<std::string_view, N>& table) {
    std::array<std::uint16_t, N> o{};
    for (std::size_t i = 0; i < N; ++i) o[i] = static_cast<std::uint16_t>(i);
    for (std::size_t i = 1; i < N; ++i)
        for (std::size_t j = i; j > 0 && compare_folded(table[o[j]], table[o[j - 1]]) < 0; --j) {
            const std::uint16_t t = o[j];
            o[j] = o[j - 1];
            o[j - 1] = t;
        }
    return o;
}

template <std::size_t N>
constexpr bool distinct_folded(const std::array<std::string_view, N>& table, const std::array<std::uint16_t, N>& order) {
    for (std::size_t i = 1; i < N; ++i)
        if (compare_folded(table[order[i - 1]], table[order[i]]) == 0) return false;
    return true;
}

constexpr auto kFunctionOrder = folded_order(kFunctions);
constexpr auto kReferenceOrder = folded_order(kReferences);
static_assert(distinct_folded(kFunctions, kFunctionOrder), "two function names equal under case folding");
static_assert(distinct_folded(kReferences, kReferenceOrder), "two reference names equal under case folding");

// Names are looked up by a hash of their folded bytes in an open-addressed
// table built at compile time: a conversion resolves every call by name, and a
// halving search over ~400 texts cost it more than the rest of the call.
constexpr std::uint32_t folded_hash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (const char c : s) h = (h ^ fold(static_cast<unsigned char>(c))) * 16777619u;
    return h;
}

constexpr std::size_t table_size(std::size_t n) {
    std::size_t size = 1;
    while (size < 2 * n) size *= 2;
    return size;
}

constexpr std::uint16_t kEmptySlot = 0xFFFF;

template <std::size_t N>
constexpr auto hashed_slots(const std::array<std::string_view, N>& table) {
    std::array<std::uint16_t, table_size(N)> slots{};
    for (auto& s : slots) s = kEmptySlot;
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t at = folded_hash(table[i]) & (slots.size() - 1);
        while (slots[at] != kEmptySlot) at = (at + 1) & (slots.size() - 1);
        slots[at] = static_cast<std::uint16_t>(i);
    }
    return slots;
}

// The entry equal to `name` under folding, or N.
template <std::size_t N, std::size_t S>
std::size_t find(const std::array<std::string_view, N>& table, const std::array<std::uint16_t, S>& slots,
                 std::string_view name) {
    for (std::size_t at = folded_hash(name) & (S - 1);; at = (at + 1) & (S - 1)) {
        const std::uint16_t i = slots[at];
        if (i == kEmptySlot) return N;
        if (table[i].size() == name.size() && compare_folded(table[i], name) == 0) return i;
    }
}

constexpr auto kFunctionSlots = hashed_slots(kFunctions);
constexpr auto kReferenceSlots = hashed_slots(kReferences);

}  // namespace

std::span<const std::string_view> function_names() { return kFunctions; }
std::span<const std::string_view> reference_names() { return kReferences; }

std::uint16_t function_id_by_name(std::string_view name) {
    std::size_t i = find(kFunctions, kFunctionSlots, name);
    return i < kFunctionCount ? static_cast<std::uint16_t>(i) : kNoFunction;
}

std::uint8_t reference_id_by_name(std::string_view name) {
    std::size_t i = find(kReferences, kReferenceSlots, name);
    return i < kReferenceCount ? static_cast<std::uint8_t>(i) : kNoReference;
}

std::string_view function_name(FunctionId id) {
    return raw(id) < kFunctionCount ? kFunctions[raw(id)] : std::string_view("?");
}

std::string_view reference_name(ReferenceId id) {
    return raw(id) < kReferenceCount ? kReferences[raw(id)] : std::string_view("?");
}

}  // namespace kelva_vrel
