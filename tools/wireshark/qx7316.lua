-- Wireshark dissector for the QX7316 quad-split multiviewer's UDP control
-- protocol. Load it with
--   wireshark -X lua_script:tools/wireshark/qx7316.lua
--   tshark    -X lua_script:tools/wireshark/qx7316.lua -r capture.pcap -V
-- or copy it into Wireshark's personal Lua plugins folder.
--
-- Every datagram holds packet frames:
--   a5 6c | length L (LE) | id 2 bytes | 01 | 9 x 00 | code | params | sum (LE) | ae
-- The sum covers bytes 0 .. L-4. A datagram may carry several frames, junk
-- in front of them, or only part of a frame; all of it is shown, none of it
-- may break the dissector.

local qx = Proto("qx7316", "QUAD SPLIT multiviewer control")

local FRAME_MIN = 20
local RECORD_SIZE = 235
local REPORT_MIN = 259 -- 18 header bytes, 238 body bytes, sum and end
local TERMINATOR = 0xAE
local ID_SCAN = 0x81ff
local ID_DEVICE = 0xa3ff

------------------------------------------------------------------------
-- Value names: the English item texts of the tool's lists, index = code.

local function names(list, first)
    local t = {}
    for i, name in ipairs(list) do
        t[(first or 0) + i - 1] = name
    end
    return t
end

local OUTPUT_FORMATS = names({
    "1080p60", "1080p50", "1080p30", "1080p25", "1080p24", "1080i60", "1080i50", "720p60",
    "720p50", "720p30", "720p25", "1080p59.94", "1080p29.97", "1080i59.94", "720p59.94", "720p29.97",
})
local ON_OFF = names({ "Border OFF", "Border ON" })
local BORDER_COLORS = names({ "White", "Red", "Green", "Blue" })
local POSITIONS = names({ "Left", "Middle", "Right" })
-- The meter command sends 0 and 2; a report may say 1 or 2 for Right.
local METER_POSITIONS = { [0] = "Left", [1] = "Right", [2] = "Right" }
local CHANNELS = names({ "CH1-2", "CH3-4", "CH5-6", "CH7-8", "CH9-10", "CH11-12", "CH13-14", "CH15-16" })
local COLORS = names({
    "Black", "Blue", "Red", "Megenta", "Green", "Cyan", "Yellow", "White",
    "Gray", "VioletRed", "LightBlue", "LightGreen", "LightCyan", "LightYellow", "Trans", "HalfTrans",
})
local CHARACTER_SIZES = names({ "Small", "Middle", "Large" })
local AUDIO_SOURCES = names({ "SDI1", "SDI2", "SDI3", "SDI4" }, 1)
local PRESET_SLOTS = { [1] = "custom1", [2] = "custom2" }
local INPUTS = names({ "Input 1", "Input 2", "Input 3", "Input 4" })
local LAYOUT_BUTTONS = {}
for mode = 0, 19 do
    LAYOUT_BUTTONS[mode] = "button " .. (mode + 1)
end

local COMMAND_NAMES = {
    [0x90] = "Read-all request / status report",
    [0x91] = "Custom name",
    [0x92] = "Output format",
    [0x93] = "Border colour",
    [0x94] = "Layout mode",
    [0x95] = "UMD enable",
    [0x96] = "UMD position",
    [0x97] = "UMD text colour",
    [0x98] = "UMD background colour",
    [0x99] = "UMD text",
    [0x9a] = "Audio meter enable",
    [0x9b] = "Audio meter position",
    [0x9e] = "Audio meter channel pair",
    [0x9f] = "Source status enable",
    [0xa0] = "Source status text colour",
    [0xa1] = "Source status background colour",
    [0xa2] = "Source status position",
    [0xa3] = "Save to preset slot",
    [0xa4] = "Border enable",
    [0xa5] = "Character size",
    [0xa6] = "Whole settings record",
    [0xa7] = "Network address",
    [0x39] = "Switch audio source",
    [0xff] = "Discovery",
}

local ID_NAMES = {
    [ID_SCAN] = "discovery request",
    [ID_DEVICE] = "device (every frame from a device, and commands to it)",
}

------------------------------------------------------------------------
-- Fields

local F = {
    start = ProtoField.bytes("qx7316.start", "Start bytes", base.SPACE),
    length = ProtoField.uint16("qx7316.length", "Length", base.DEC),
    id = ProtoField.uint16("qx7316.id", "Identification", base.HEX, ID_NAMES),
    byte6 = ProtoField.uint8("qx7316.byte6", "Byte 6", base.HEX),
    reserved = ProtoField.bytes("qx7316.reserved", "Reserved", base.SPACE),
    code = ProtoField.uint8("qx7316.code", "Command", base.HEX, COMMAND_NAMES),
    kind = ProtoField.string("qx7316.type", "Frame type"),
    params = ProtoField.bytes("qx7316.params", "Parameters", base.SPACE),
    checksum = ProtoField.uint16("qx7316.checksum", "Checksum", base.HEX),
    checksum_calc = ProtoField.uint16("qx7316.checksum.computed", "Computed checksum", base.HEX),
    terminator = ProtoField.uint8("qx7316.terminator", "Terminator", base.HEX),
    junk = ProtoField.bytes("qx7316.junk", "Bytes outside any frame", base.SPACE),
    truncated = ProtoField.bytes("qx7316.truncated", "Truncated frame bytes", base.SPACE),

    disc_name = ProtoField.string("qx7316.discovery.name", "Device name"),
    disc_version = ProtoField.string("qx7316.discovery.version", "Version"),
    disc_rest = ProtoField.string("qx7316.discovery.details", "Details"),

    firmware = ProtoField.string("qx7316.firmware", "Firmware version"),
    audio_source = ProtoField.uint8("qx7316.audio_source", "Audio source", base.DEC, AUDIO_SOURCES),

    input = ProtoField.uint8("qx7316.input", "Input", base.DEC, INPUTS),
    output_format = ProtoField.uint8("qx7316.output_format", "Output format", base.DEC, OUTPUT_FORMATS),
    border_color = ProtoField.uint8("qx7316.border_color", "Border colour", base.DEC, BORDER_COLORS),
    layout_mode = ProtoField.uint8("qx7316.layout_mode", "Layout mode", base.DEC, LAYOUT_BUTTONS),
    border_enable = ProtoField.uint8("qx7316.border_enable", "Border enable", base.DEC, ON_OFF),
    character_size = ProtoField.uint8("qx7316.character_size", "Character size", base.DEC, CHARACTER_SIZES),
    preset_slot = ProtoField.uint8("qx7316.preset_slot", "Preset slot", base.DEC, PRESET_SLOTS),
    custom_name = ProtoField.string("qx7316.custom_name", "Custom name"),
    device_name = ProtoField.string("qx7316.device_name", "Device name"),

    umd_enable = ProtoField.uint8("qx7316.umd.enable", "UMD enable", base.DEC, ON_OFF),
    umd_position = ProtoField.uint8("qx7316.umd.position", "UMD position", base.DEC, POSITIONS),
    umd_text_color = ProtoField.uint8("qx7316.umd.text_color", "UMD text colour", base.DEC, COLORS),
    umd_bg_color = ProtoField.uint8("qx7316.umd.background_color", "UMD background colour", base.DEC, COLORS),
    umd_text_length = ProtoField.uint8("qx7316.umd.text_length", "UMD text length (bytes)", base.DEC),
    umd_text = ProtoField.string("qx7316.umd.text", "UMD text"),

    meter_enable = ProtoField.uint8("qx7316.meter.enable", "Audio meter enable", base.DEC, ON_OFF),
    meter_position = ProtoField.uint8("qx7316.meter.position", "Audio meter position", base.DEC, METER_POSITIONS),
    meter_channel = ProtoField.uint8("qx7316.meter.channel", "Audio meter channels", base.DEC, CHANNELS),

    status_enable = ProtoField.uint8("qx7316.status.enable", "Source status enable", base.DEC, ON_OFF),
    status_position = ProtoField.uint8("qx7316.status.position", "Source status position", base.DEC, POSITIONS),
    status_text_color = ProtoField.uint8("qx7316.status.text_color", "Source status text colour", base.DEC, COLORS),
    status_bg_color = ProtoField.uint8("qx7316.status.background_color", "Source status background colour",
        base.DEC, COLORS),

    net_ip = ProtoField.ipv4("qx7316.net.ip", "IP address"),
    net_mask = ProtoField.ipv4("qx7316.net.mask", "Subnet mask"),
    net_gateway = ProtoField.ipv4("qx7316.net.gateway", "Gateway"),
}
local field_list = {}
for _, f in pairs(F) do
    field_list[#field_list + 1] = f
end
qx.fields = field_list

local E = {
    bad_checksum = ProtoExpert.new("qx7316.checksum.bad", "Bad checksum",
        expert.group.CHECKSUM, expert.severity.ERROR),
    bad_terminator = ProtoExpert.new("qx7316.terminator.bad", "Terminator is not 0xae",
        expert.group.MALFORMED, expert.severity.NOTE),
    junk = ProtoExpert.new("qx7316.junk.expert", "Bytes outside any frame",
        expert.group.MALFORMED, expert.severity.WARN),
    truncated = ProtoExpert.new("qx7316.truncated.expert", "Truncated frame",
        expert.group.MALFORMED, expert.severity.ERROR),
    bad_length = ProtoExpert.new("qx7316.length.unexpected", "Unexpected length for this command",
        expert.group.MALFORMED, expert.severity.WARN),
    bad_value = ProtoExpert.new("qx7316.value.unknown", "Value outside the known codes",
        expert.group.PROTOCOL, expert.severity.WARN),
    discovery = ProtoExpert.new("qx7316.discovery.ignored", "The tool ignores this discovery answer",
        expert.group.PROTOCOL, expert.severity.WARN),
}
qx.experts = { E.bad_checksum, E.bad_terminator, E.junk, E.truncated, E.bad_length, E.bad_value, E.discovery }

------------------------------------------------------------------------
-- Helpers

-- Names are Latin-1 on the wire; the tree wants UTF-8.
local function latin1_to_utf8(bytes)
    return (bytes:gsub("[\128-\255]", function(c)
        local b = c:byte()
        return string.char(0xC0 + math.floor(b / 64), 0x80 + b % 64)
    end))
end

local function upto_zero(bytes)
    local z = bytes:find("\0", 1, true)
    if z then
        return bytes:sub(1, z - 1), true
    end
    return bytes, false
end

-- Adds a one-byte code and warns when its value has no name.
local function add_code(tree, field, range, known)
    local item = tree:add(field, range)
    if known and known[range:uint()] == nil then
        item:add_proto_expert_info(E.bad_value)
    end
    return item
end

local function name_of(known, value)
    return known[value] or ("unknown " .. value)
end

------------------------------------------------------------------------
-- Settings record: 235 bytes, the same in a status report and in 0xA6.
-- Fields that a short record lacks are left out.

local function add_record(tree, tvb, base_off, limit)
    local size = math.min(RECORD_SIZE, limit - base_off)
    if size <= 0 then
        return nil
    end
    local rec = tree:add(tvb(base_off, size), "Settings record")
    local function has(off, len)
        return base_off + off + len <= limit
    end
    local function r(off, len)
        return tvb(base_off + off, len)
    end
    local function code(t, field, off, known)
        if has(off, 1) then
            add_code(t, field, r(off, 1), known)
        end
    end

    code(rec, F.output_format, 0, OUTPUT_FORMATS)
    code(rec, F.border_color, 1, BORDER_COLORS)
    code(rec, F.layout_mode, 2, LAYOUT_BUTTONS)
    code(rec, F.border_enable, 3, ON_OFF)
    code(rec, F.character_size, 4, CHARACTER_SIZES)
    if has(5, 5) then
        rec:add(F.reserved, r(5, 5))
    end
    local name = nil
    if has(10, 17) then
        name = latin1_to_utf8((upto_zero(r(10, 17):raw())))
        rec:add(F.device_name, r(10, 17), name)
    end

    for n = 1, 4 do
        local umd = 27 + 40 * (n - 1)
        local meter = 187 + 6 * (n - 1)
        local status = 211 + 6 * (n - 1)
        if not has(umd, 1) then
            break
        end
        local input = rec:add(r(umd, math.min(40, limit - base_off - umd)), "Input " .. n)

        local u = input:add(r(umd, math.min(40, limit - base_off - umd)), "UMD")
        code(u, F.umd_enable, umd, ON_OFF)
        code(u, F.umd_position, umd + 1, POSITIONS)
        code(u, F.umd_text_color, umd + 2, COLORS)
        code(u, F.umd_bg_color, umd + 3, COLORS)
        code(u, F.umd_text_length, umd + 7, nil)
        if has(umd + 8, 32) then
            -- One character per two-byte unit: its first byte.
            local t = math.min(r(umd + 7, 1):uint(), 32)
            local units = r(umd + 8, 32):raw()
            local chars = {}
            for off = 1, t, 2 do
                chars[#chars + 1] = units:sub(off, off)
            end
            local text = latin1_to_utf8((upto_zero(table.concat(chars))))
            u:add(F.umd_text, r(umd + 8, 32), text)
        end

        if has(meter, 1) then
            local m = input:add(r(meter, math.min(6, limit - base_off - meter)), "Audio meter")
            code(m, F.meter_enable, meter, ON_OFF)
            code(m, F.meter_position, meter + 1, METER_POSITIONS)
            code(m, F.meter_channel, meter + 2, CHANNELS)
        end
        if has(status, 1) then
            local s = input:add(r(status, math.min(6, limit - base_off - status)), "Source status")
            code(s, F.status_enable, status, ON_OFF)
            code(s, F.status_position, status + 1, POSITIONS)
            code(s, F.status_text_color, status + 2, COLORS)
            code(s, F.status_bg_color, status + 3, COLORS)
        end
    end
    return name
end

------------------------------------------------------------------------
-- Commands. Each decoder gets the frame's tvb (byte 0 = 0xa5), its tree
-- and the number of parameter bytes, and returns the Info summary.

local function one_value(label, field, known, summary)
    return {
        params = 1,
        decode = function(tvb, tree)
            local v = tvb(17, 1):uint()
            add_code(tree, field, tvb(17, 1), known)
            return summary and summary(v) or (label .. " " .. name_of(known, v))
        end,
    }
end

local function input_value(label, field, known)
    return {
        params = 2,
        decode = function(tvb, tree)
            add_code(tree, F.input, tvb(17, 1), INPUTS)
            add_code(tree, field, tvb(18, 1), known)
            return string.format("%s input %d %s", label, tvb(17, 1):uint() + 1, name_of(known, tvb(18, 1):uint()))
        end,
    }
end

local COMMANDS = {
    [0x92] = one_value("Output format", F.output_format, OUTPUT_FORMATS),
    [0x93] = one_value("Border colour", F.border_color, BORDER_COLORS),
    [0x94] = one_value("Layout mode", F.layout_mode, LAYOUT_BUTTONS, function(v)
        return string.format("Layout mode %d (button %d)", v, v + 1)
    end),
    [0xa3] = one_value("Save to preset slot", F.preset_slot, PRESET_SLOTS),
    [0xa4] = one_value("Border enable", F.border_enable, ON_OFF),
    [0xa5] = one_value("Character size", F.character_size, CHARACTER_SIZES),
    [0x39] = one_value("Audio source", F.audio_source, AUDIO_SOURCES),
    [0x95] = input_value("UMD enable", F.umd_enable, ON_OFF),
    [0x96] = input_value("UMD position", F.umd_position, POSITIONS),
    [0x97] = input_value("UMD text colour", F.umd_text_color, COLORS),
    [0x98] = input_value("UMD background colour", F.umd_bg_color, COLORS),
    [0x9a] = input_value("Audio meter enable", F.meter_enable, ON_OFF),
    [0x9b] = input_value("Audio meter position", F.meter_position, METER_POSITIONS),
    [0x9e] = input_value("Audio meter channels", F.meter_channel, CHANNELS),
    [0x9f] = input_value("Source status enable", F.status_enable, ON_OFF),
    [0xa0] = input_value("Source status text colour", F.status_text_color, COLORS),
    [0xa1] = input_value("Source status background colour", F.status_bg_color, COLORS),
    [0xa2] = input_value("Source status position", F.status_position, POSITIONS),

    [0x91] = {
        params = 1,
        decode = function(tvb, tree, n)
            local name, terminated = upto_zero(tvb(17, n):raw())
            name = latin1_to_utf8(name)
            local item = tree:add(F.custom_name, tvb(17, n), name)
            if not terminated then
                item:add_proto_expert_info(E.bad_length, "Custom name without its terminating zero byte")
            end
            return string.format('Custom name "%s"', name)
        end,
    },
    [0x99] = {
        params = 1,
        decode = function(tvb, tree, n)
            add_code(tree, F.input, tvb(17, 1), INPUTS)
            local text = ""
            local bytes = n - 1
            if bytes >= 2 then
                text = tvb(18, bytes - bytes % 2):le_ustring()
                tree:add(F.umd_text, tvb(18, bytes), text)
            else
                tree:add(F.umd_text, tvb(17, 1), ""):set_generated()
            end
            if bytes % 2 == 1 then
                tree:add_proto_expert_info(E.bad_length, "UTF-16 text with an odd number of bytes")
            end
            return string.format('UMD text input %d "%s"', tvb(17, 1):uint() + 1, text)
        end,
    },
    [0xa6] = {
        params = RECORD_SIZE,
        decode = function(tvb, tree, n)
            add_record(tree, tvb, 17, 17 + n)
            return "Whole settings record"
        end,
    },
    [0xa7] = {
        params = 12,
        decode = function(tvb, tree)
            tree:add(F.net_ip, tvb(17, 4))
            tree:add(F.net_mask, tvb(21, 4))
            tree:add(F.net_gateway, tvb(25, 4))
            return string.format("Network address %s mask %s gateway %s",
                tostring(tvb(17, 4):ipv4()), tostring(tvb(21, 4):ipv4()), tostring(tvb(25, 4):ipv4()))
        end,
    },
}

------------------------------------------------------------------------
-- Frames without a fixed command shape.

local function discovery_answer(tvb, tree, len)
    -- The tool cuts the name at the first '-' of the whole frame, and wants two.
    local bytes = tvb:raw(0, len)
    local first = bytes:find("-", 1, true)
    local second = first and bytes:find("-", first + 1, true)
    local name = ""
    if first and first - 1 > 18 then
        name = latin1_to_utf8(bytes:sub(19, first - 1))
        tree:add(F.disc_name, tvb(18, first - 1 - 18), name)
    else
        tree:add(F.disc_name, tvb(16, 1), ""):set_generated()
    end
    if first then
        local stop = second or (len - 3 + 1)
        if stop - 1 > first then
            tree:add(F.disc_version, tvb(first, stop - 1 - first), latin1_to_utf8(bytes:sub(first + 1, stop - 1)))
        end
        if second and second < len - 3 then
            tree:add(F.disc_rest, tvb(second, len - 3 - second), latin1_to_utf8(bytes:sub(second + 1, len - 3)))
        end
    end
    if not second then
        tree:add_proto_expert_info(E.discovery, "Fewer than two '-' bytes: the tool ignores this answer")
    end
    return "Discovery answer from " .. name
end

local function status_report(tvb, tree, len)
    local limit = len - 3
    tree:add(F.firmware, tvb(18, 2), string.format("Ver %d.%d.%d.%d",
        math.floor(tvb(18, 1):uint() / 10), tvb(18, 1):uint() % 10,
        math.floor(tvb(19, 1):uint() / 10), tvb(19, 1):uint() % 10))
    local name = add_record(tree, tvb, 20, limit)
    if limit >= 256 then
        add_code(tree, F.audio_source, tvb(255, 1), AUDIO_SOURCES)
    end
    if len < REPORT_MIN then
        tree:add_proto_expert_info(E.bad_length,
            string.format("Status report body of %d bytes, less than 238", len - 21))
        return "Short status report"
    end
    return "Status report from " .. (name or "")
end

------------------------------------------------------------------------
-- One complete frame (len == announced length), or the start of one that
-- the datagram cuts off.

local function dissect_frame(tvb, pinfo, parent, complete)
    local len = tvb:len()
    local tree = parent:add(qx, tvb())
    tree:add(F.start, tvb(0, 2))
    if len < 4 then
        tree:add(F.truncated, tvb()):add_proto_expert_info(E.truncated, "Frame cut off after its start bytes")
        tree:append_text(", truncated frame")
        return "Truncated frame"
    end
    local announced = tvb(2, 2):le_uint()
    tree:add_le(F.length, tvb(2, 2))
    if not complete then
        if len > 4 then
            tree:add(F.truncated, tvb(4))
        end
        tree:add_proto_expert_info(E.truncated,
            string.format("Truncated frame: announces %d bytes, %d present", announced, len))
        tree:append_text(", truncated frame")
        return string.format("Truncated frame (%d of %d bytes)", len, announced)
    end

    local id = tvb(4, 2):uint()
    local code = tvb(16, 1):uint()
    local n = len - FRAME_MIN -- parameter and block bytes
    tree:add(F.id, tvb(4, 2))
    tree:add(F.byte6, tvb(6, 1))
    tree:add(F.reserved, tvb(7, 9))
    tree:add(F.code, tvb(16, 1))
    if n > 0 then
        tree:add(F.params, tvb(17, n))
    end

    local summary, kind
    local cmd = COMMANDS[code]
    if code == 0xff and id == ID_SCAN then
        kind, summary = "Discovery request", "Discovery request"
    elseif code == 0xff and id == ID_DEVICE then
        kind = "Discovery answer"
        summary = discovery_answer(tvb, tree, len)
    elseif code == 0x90 and n == 0 then
        kind, summary = "Read-all request", "Read-all request"
    elseif code == 0x90 and id == ID_DEVICE and n >= 2 then
        kind = "Status report"
        summary = status_report(tvb, tree, len)
    elseif cmd and n >= cmd.params then
        kind = "Command"
        summary = cmd.decode(tvb, tree, n)
        if (code ~= 0x91 and code ~= 0x99 and n ~= cmd.params) then
            tree:add_proto_expert_info(E.bad_length, string.format("%d parameter bytes, %d expected", n, cmd.params))
        end
    else
        kind = COMMAND_NAMES[code] and "Command" or "Unknown command"
        summary = string.format("%s (0x%02x)", COMMAND_NAMES[code] or "Unknown command", code)
        if cmd then
            tree:add_proto_expert_info(E.bad_length, string.format("%d parameter bytes: too few for this command", n))
        elseif COMMAND_NAMES[code] then
            tree:add_proto_expert_info(E.bad_length,
                string.format("Identification 0x%04x with %d parameter bytes fits no frame of this code", id, n))
        end
    end
    tree:add(F.kind, tvb(16, 1), kind):set_generated()

    local sum = 0
    local bytes = tvb:raw(0, len - 3)
    for i = 1, #bytes do
        sum = sum + bytes:byte(i)
    end
    sum = sum % 65536
    local stored = tvb(len - 3, 2):le_uint()
    local sum_item = tree:add_le(F.checksum, tvb(len - 3, 2))
    tree:add(F.checksum_calc, tvb(len - 3, 2), sum):set_generated()
    if stored ~= sum then
        sum_item:add_proto_expert_info(E.bad_checksum,
            string.format("Bad checksum 0x%04x: the bytes before it sum to 0x%04x", stored, sum))
        summary = summary .. " [bad checksum]"
    end
    local end_item = tree:add(F.terminator, tvb(len - 1, 1))
    if tvb(len - 1, 1):uint() ~= TERMINATOR then
        end_item:add_proto_expert_info(E.bad_terminator)
        summary = summary .. " [bad terminator]"
    end
    tree:append_text(", " .. summary)
    return summary
end

------------------------------------------------------------------------
-- A datagram: find every frame start (a5 6c), show what lies between.

local function dissect(tvb, pinfo, tree)
    local len = tvb:len()
    pinfo.cols.protocol:set("QX7316")
    if len == 0 then
        tree:add(qx, tvb(), "QUAD SPLIT multiviewer control, empty datagram")
        pinfo.cols.info:set("Empty datagram")
        return 0
    end
    local bytes = tvb:raw(0, len)
    local summaries = {}
    local function junk(from, to)
        if to > from then
            local t = tree:add(qx, tvb(from, to - from))
            t:append_text(", bytes outside any frame")
            t:add(F.junk, tvb(from, to - from)):add_proto_expert_info(E.junk)
            summaries[#summaries + 1] = string.format("%d junk bytes", to - from)
        end
    end

    local pos, junk_from = 0, 0
    while pos < len do
        local s = bytes:find("\165\108", pos + 1, true) -- 0-based position s - 1
        if not s then
            pos = len
            break
        end
        local start = s - 1
        local announced = start + 4 <= len and tvb(start + 2, 2):le_uint() or nil
        if announced and announced < FRAME_MIN then
            pos = start + 1 -- no frame can be that short: not a start
        elseif not announced or start + announced > len then
            junk(junk_from, start)
            summaries[#summaries + 1] = dissect_frame(tvb(start):tvb(), pinfo, tree, false)
            pos, junk_from = len, len
        else
            junk(junk_from, start)
            summaries[#summaries + 1] = dissect_frame(tvb(start, announced):tvb(), pinfo, tree, true)
            pos = start + announced
            junk_from = pos
        end
    end
    junk(junk_from, len)
    pinfo.cols.info:set(table.concat(summaries, "; "))
    return len
end

function qx.dissector(tvb, pinfo, tree)
    return dissect(tvb, pinfo, tree)
end

-- On other ports: only a datagram that starts with one whole frame.
local function heuristic(tvb, pinfo, tree)
    local len = tvb:len()
    if len < FRAME_MIN or tvb(0, 2):uint() ~= 0xa56c then
        return false
    end
    local announced = tvb(2, 2):le_uint()
    if announced < FRAME_MIN or announced > len or tvb(announced - 1, 1):uint() ~= TERMINATOR then
        return false
    end
    dissect(tvb, pinfo, tree)
    return true
end
qx:register_heuristic("udp", heuristic)

------------------------------------------------------------------------
-- Ports: the device's port, and a fixed scanner port where one is used.

qx.prefs.device_port = Pref.uint("Device UDP port", 7000,
    "Port the device listens on; the tool's data socket uses it too")
qx.prefs.scanner_port = Pref.uint("Scanner UDP port", 7001,
    "Port of the tool's discovery socket, when it is a fixed one (0: none)")

local registered = {}
local function register_ports()
    local udp = DissectorTable.get("udp.port")
    for _, port in ipairs(registered) do
        udp:remove(port, qx)
    end
    registered = {}
    for _, port in ipairs({ qx.prefs.device_port, qx.prefs.scanner_port }) do
        if port > 0 and port < 65536 then
            udp:add(port, qx)
            registered[#registered + 1] = port
        end
    end
end
qx.prefs_changed = register_ports
register_ports()
