<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ActionTexts</name>
    <message>
        <source>Please confirm</source>
        <translation>请确认</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1 not done: no device is selected — scan first</source>
        <translation>未执行%1：没有选中的设备 — 请先扫描</translation>
    </message>
    <message>
        <source>%1 not done: %2 is not answering — nothing was sent</source>
        <translation>未执行%1：%2 没有应答 — 未发送任何内容</translation>
    </message>
    <message>
        <source>%1 cancelled: nothing was sent to %2</source>
        <translation>已取消%1：未向 %2 发送任何内容</translation>
    </message>
    <message>
        <source>%1 not done: %2 is still running</source>
        <translation>未执行%1：%2仍在进行</translation>
    </message>
    <message>
        <source>Load Defaults</source>
        <translation>加载默认设置</translation>
    </message>
    <message>
        <source>Load Settings</source>
        <translation>加载设置</translation>
    </message>
    <message>
        <source>Save to Custom%1</source>
        <translation>保存到 Custom%1</translation>
    </message>
    <message>
        <source>Network change</source>
        <translation>网络设置修改</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Reset %1 to its factory settings?

Every setting on every page changes on the device at once.</source>
        <translation>将 %1 恢复为出厂设置？

设备上所有页面的设置都会立即改变。</translation>
    </message>
    <message>
        <source>Defaults loaded to %1</source>
        <translation>已将出厂设置加载到 %1</translation>
    </message>
    <message>
        <source>Overwrite preset Custom%1 on %2 with the device&apos;s current settings?</source>
        <translation>用设备当前的设置覆盖 %2 上的预设 Custom%1？</translation>
    </message>
    <message>
        <source>Saved to Custom%1 on %2</source>
        <translation>已保存到 %2 的 Custom%1</translation>
    </message>
    <message>
        <source>Load %1 into %2?%5

%3 setting(s) differ from the device&apos;s:
%4</source>
        <translation>将 %1 加载到 %2？%5

有 %3 项设置与设备当前的不同：
%4</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… 另有 %1 项</translation>
    </message>
    <message>
        <source>%1 holds the settings %2 has already: nothing was sent</source>
        <translation>%1 中的设置与 %2 当前的相同：未发送任何内容</translation>
    </message>
    <message>
        <source>Loaded %1 of %2 settings from %3 to %4</source>
        <translation>已从 %3 加载 %1/%2 项设置到 %4</translation>
    </message>
    <message>
        <source> (%1 kept as the device has them)</source>
        <translation>（%1 项保持设备当前的值）</translation>
    </message>
    <message>
        <source>
Cut to 16 characters: %1.</source>
        <translation>
已截为 16 个字符：%1。</translation>
    </message>
    <message>
        <source>
Sent as typed, but the device reports only the low byte of each character back: %1.</source>
        <translation>
按原文发送，但设备只回报每个字符的低字节：%1。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was sent as typed; the device reports only the low byte of each character back, so the window keeps showing the text as sent while the device&apos;s report agrees with it.</source>
        <translation>&quot;%1&quot; 已按原文发送；设备只回报每个字符的低字节，因此只要设备的回报与之相符，窗口就继续显示所发送的文字。</translation>
    </message>
    <message>
        <source>Settings saved to %1</source>
        <translation>设置已保存到 %1</translation>
    </message>
    <message>
        <source>Settings not saved: %1</source>
        <translation>设置未保存：%1</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>%1 cancelled</source>
        <translation>已取消%1</translation>
    </message>
    <message>
        <source>%1 exists already.

Replace it?</source>
        <translation>%1 已存在。

是否替换？</translation>
    </message>
    <message>
        <source>
The file was saved from %1 on %2.</source>
        <translation>
该文件于 %2 保存自 %1。</translation>
    </message>
    <message>
        <source>
The file was saved from %1.</source>
        <translation>
该文件保存自 %1。</translation>
    </message>
    <message>
        <source> (saved from %1 on %2)</source>
        <translation>（于 %2 保存自 %1）</translation>
    </message>
    <message>
        <source> (saved from %1)</source>
        <translation>（保存自 %1）</translation>
    </message>
    <message>
        <source>Settings files (*.ini)</source>
        <translation>设置文件 (*.ini)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Look in:</source>
        <translation>查找范围：</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Files of type:</source>
        <translation>文件类型：</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source> — the old file&apos;s other entries were not kept: %1</source>
        <translation> — 旧文件中的其他条目未保留：%1</translation>
    </message>
    <message>
        <source>Change the network settings of %1?

IP address: %2 → %3
Subnet mask: %4
Gateway: %5

The device will answer only at its new address.</source>
        <translation>修改 %1 的网络设置？

IP地址：%2 → %3
子网掩码：%4
网关：%5

设备之后只在新地址上应答。</translation>
    </message>
    <message>
        <source>Network settings sent to %1</source>
        <translation>网络设置已发送到 %1</translation>
    </message>
    <message>
        <source>Looking for %1 at its new address %2…</source>
        <translation>正在新地址 %2 上查找 %1…</translation>
    </message>
    <message>
        <source>%1 now answers at %2</source>
        <translation>%1 现在在 %2 上应答</translation>
    </message>
    <message>
        <source>%1 did not take the new address %2: it still answers at %3</source>
        <translation>%1 没有使用新地址 %2：它仍在 %3 上应答</translation>
    </message>
    <message>
        <source>%1 answers neither at %2 nor at %3 — scan to find it</source>
        <translation>%1 在 %2 和 %3 上都没有应答 — 请重新扫描查找</translation>
    </message>
</context>
<context>
    <name>AddressRules</name>
    <message>
        <source>the new IP address must be a device&apos;s own address, not 0.x.x.x, 127.x.x.x, multicast, reserved or 255.255.255.255</source>
        <translation>新IP地址必须是设备自己的地址，不能是 0.x.x.x、127.x.x.x、组播、保留地址或 255.255.255.255</translation>
    </message>
    <message>
        <source>the subnet mask must be ones followed by zeros, like 255.255.255.0</source>
        <translation>子网掩码必须是连续的1后接0，例如 255.255.255.0</translation>
    </message>
    <message>
        <source>the subnet mask must be between 255.0.0.0 (/8) and 255.255.255.252 (/30)</source>
        <translation>子网掩码必须在 255.0.0.0（/8）与 255.255.255.252（/30）之间</translation>
    </message>
    <message>
        <source>the new IP address is the network address of its subnet</source>
        <translation>新IP地址是其子网的网络地址</translation>
    </message>
    <message>
        <source>the new IP address is the broadcast address of its subnet</source>
        <translation>新IP地址是其子网的广播地址</translation>
    </message>
    <message>
        <source>the gateway must be in the device&apos;s subnet, or 0.0.0.0 for none</source>
        <translation>网关必须在设备的子网内，没有网关时填 0.0.0.0</translation>
    </message>
    <message>
        <source>the gateway cannot be the device&apos;s own address</source>
        <translation>网关不能是设备自己的地址</translation>
    </message>
    <message>
        <source>the gateway cannot be the network or broadcast address of the subnet</source>
        <translation>网关不能是子网的网络地址或广播地址</translation>
    </message>
    <message>
        <source>the new IP address is one of this computer&apos;s own addresses</source>
        <translation>新IP地址是本机自己的地址之一</translation>
    </message>
    <message>
        <source>the new IP address is the network or broadcast address of a subnet of this computer</source>
        <translation>新IP地址是本机某个子网的网络地址或广播地址</translation>
    </message>
    <message>
        <source>another device in the list already has this IP address</source>
        <translation>列表中的另一台设备已经使用这个IP地址</translation>
    </message>
</context>
<context>
    <name>InputGuards</name>
    <message>
        <source>The name cannot hold &quot;-&quot;: the device would be listed by the part before it.</source>
        <translation>名称不能包含 &quot;-&quot;：设备列表只会显示它前面的部分。</translation>
    </message>
    <message>
        <source>Only Latin characters can be sent to the device: &quot;%1&quot; was not taken.</source>
        <translation>只能向设备发送拉丁字符：&quot;%1&quot; 未被接受。</translation>
    </message>
    <message>
        <source>At most %1 characters can be sent to the device: the rest was not taken.</source>
        <translation>最多只能向设备发送 %1 个字符：多出的部分未被接受。</translation>
    </message>
</context>
<context>
    <name>NetworkTexts</name>
    <message>
        <source>Scanning…</source>
        <translation>正在扫描…</translation>
    </message>
    <message>
        <source>1 device found</source>
        <translation>找到 1 台设备</translation>
    </message>
    <message>
        <source>%1 devices found</source>
        <translation>找到 %1 台设备</translation>
    </message>
    <message>
        <source>No device answered — check the network cable, the firewall, or add the device&apos;s address</source>
        <translation>没有设备应答 — 请检查网线、防火墙，或添加设备的地址</translation>
    </message>
    <message>
        <source>The scan could not be sent: no network is reachable — check the network cable and settings</source>
        <translation>无法发送扫描请求：没有可用的网络 — 请检查网线和网络设置</translation>
    </message>
    <message>
        <source>Scan port %1 is taken: scanning from another port, a firewall may block the answers</source>
        <translation>扫描端口 %1 已被占用：改用其他端口扫描，防火墙可能拦截设备的应答</translation>
    </message>
    <message>
        <source>Another program holds port 7000: device reports cannot be received — close the other program and restart this tool</source>
        <translation>另一个程序占用了端口 7000：无法接收设备的状态报告 — 请关闭该程序后重新启动本工具</translation>
    </message>
    <message>
        <source>Another copy of this tool is running and receives the device reports — close one of them</source>
        <translation>本工具的另一个副本正在运行并接收设备的状态报告 — 请关闭其中一个</translation>
    </message>
    <message>
        <source> (not answering)</source>
        <translation>（没有应答）</translation>
    </message>
    <message>
        <source>Not a device address: &quot;%1&quot; — enter four numbers 0-255 with dots, like 192.168.1.20</source>
        <translation>不是设备地址：&quot;%1&quot; — 请输入用点分隔的四个 0-255 的数字，例如 192.168.1.20</translation>
    </message>
    <message>
        <source>Every scan now also asks %1</source>
        <translation>每次扫描都会询问 %1</translation>
    </message>
    <message>
        <source>Scans no longer ask %1</source>
        <translation>扫描不再询问 %1</translation>
    </message>
    <message>
        <source>Add device address…</source>
        <translation>添加设备地址…</translation>
    </message>
    <message>
        <source>Remove device address</source>
        <translation>删除设备地址</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>Add device address</source>
        <translation>添加设备地址</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1。%2</translation>
    </message>
    <message>
        <source>IPv4 address of a device, or a subnet broadcast address:</source>
        <translation>设备的 IPv4 地址，或子网广播地址：</translation>
    </message>
    <message>
        <source>%1 is not answering</source>
        <translation>%1 没有应答</translation>
    </message>
    <message>
        <source>%1 answers again</source>
        <translation>%1 已恢复应答</translation>
    </message>
    <message>
        <source>This tool cannot create its lock file for port 7000 in %1: device reports cannot be received — check that folder&apos;s permissions and restart this tool</source>
        <translation>本工具无法在%1中为端口 7000 创建锁文件：无法接收设备的状态报告 — 请检查该目录的权限后重新启动本工具</translation>
    </message>
</context>
<context>
    <name>OutputPage</name>
    <message>
        <source>Layout %1: %2</source>
        <translation>布局 %1：%2</translation>
    </message>
</context>
<context>
    <name>PortLock</name>
    <message>
        <source>the user&apos;s runtime folder (XDG_RUNTIME_DIR)</source>
        <translation>用户的运行时目录（XDG_RUNTIME_DIR）</translation>
    </message>
    <message>
        <source>the user&apos;s local application data (%LOCALAPPDATA%\QX7316)</source>
        <translation>用户的本地应用程序数据目录（%LOCALAPPDATA%\QX7316）</translation>
    </message>
</context>
<context>
    <name>ReadBack</name>
    <message>
        <source>%1 kept %2</source>
        <translation>%1 保留了 %2</translation>
    </message>
    <message>
        <source>%1 took %2 changes</source>
        <translation>%1 已接受 %2 项修改</translation>
    </message>
    <message>
        <source>%1 took %2</source>
        <translation>%1 已接受 %2</translation>
    </message>
    <message>
        <source>%1 is not answering: %2 not confirmed</source>
        <translation>%1 没有应答：%2 未获确认</translation>
    </message>
    <message>
        <source>%1 is not answering: %2 not confirmed — it last reported %3</source>
        <translation>%1 没有应答：%2 未获确认 — 设备上次回报 %3</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>%1: no such file</source>
        <translation>%1：文件不存在</translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation>%1：不是文件</translation>
    </message>
    <message>
        <source>%1: larger than %2 bytes, not a settings file</source>
        <translation>%1：大于 %2 字节，不是设置文件</translation>
    </message>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1：无法读取：%2</translation>
    </message>
    <message>
        <source>%1, line %2: %3=%4 is a typed value; typed values are not accepted</source>
        <translation>%1，第 %2 行：%3=%4 是类型值，不接受类型值</translation>
    </message>
    <message>
        <source>%1: holds no settings</source>
        <translation>%1：不含任何设置</translation>
    </message>
    <message>
        <source>%1, line %2: %3=%4 %5</source>
        <translation>%1，第 %2 行：%3=%4 无效（%5）</translation>
    </message>
    <message>
        <source>%1: holds %2 of %3 settings, and the device&apos;s own settings are not known to complete it (missing: %4)</source>
        <translation>%1：只含 %2/%3 项设置，且未读到设备当前设置来补全（缺少：%4）</translation>
    </message>
</context>
<context>
    <name>SettingsFileActions</name>
    <message>
        <source>Settings not loaded: %1</source>
        <translation>未加载设置：%1</translation>
    </message>
</context>
<context>
    <name>ValueCodes</name>
    <message>
        <source>Border OFF</source>
        <translation>关闭边框</translation>
    </message>
    <message>
        <source>Border ON</source>
        <translation>打开边框</translation>
    </message>
    <message>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>中</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>CH1-2</source>
        <translation>通道1-2</translation>
    </message>
    <message>
        <source>CH3-4</source>
        <translation>通道3-4</translation>
    </message>
    <message>
        <source>CH5-6</source>
        <translation>通道5-6</translation>
    </message>
    <message>
        <source>CH7-8</source>
        <translation>通道7-8</translation>
    </message>
    <message>
        <source>CH9-10</source>
        <translation>通道9-10</translation>
    </message>
    <message>
        <source>CH11-12</source>
        <translation>通道11-12</translation>
    </message>
    <message>
        <source>CH13-14</source>
        <translation>通道13-14</translation>
    </message>
    <message>
        <source>CH15-16</source>
        <translation>通道15-16</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>小</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>大</translation>
    </message>
    <message>
        <source>Auto Apply</source>
        <translation>自动应用</translation>
    </message>
    <message>
        <source>Manual Apply</source>
        <translation>手动应用</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>Megenta</source>
        <translation>洋酒红</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰色</translation>
    </message>
    <message>
        <source>VioletRed</source>
        <translation>紫红</translation>
    </message>
    <message>
        <source>LightBlue</source>
        <translation>淡蓝色</translation>
    </message>
    <message>
        <source>LightGreen</source>
        <translation>淡绿色</translation>
    </message>
    <message>
        <source>LightCyan</source>
        <translation>淡青色</translation>
    </message>
    <message>
        <source>LightYellow</source>
        <translation>淡黄色</translation>
    </message>
    <message>
        <source>Trans</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>HalfTrans</source>
        <translation>半透明</translation>
    </message>
</context>
<context>
    <name>Vanto_Widget</name>
    <message>
        <source>SCANNING</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>UMD CHAR</source>
        <translation>UMD 字符</translation>
    </message>
    <message>
        <source>OUTPUT</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>FUNC</source>
        <translation>功能</translation>
    </message>
    <message>
        <source>STATUS</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>AUDIO METER</source>
        <translation>音频柱</translation>
    </message>
    <message>
        <source>OSD STAUS</source>
        <translation>OSD 状态</translation>
    </message>
    <message>
        <source>Custom Name</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>硬件版本</translation>
    </message>
    <message>
        <source>Output Status</source>
        <translation>输出状态</translation>
    </message>
    <message>
        <source>Output Format</source>
        <translation>输出格式</translation>
    </message>
    <message>
        <source>Border Enable</source>
        <translation>边框启用</translation>
    </message>
    <message>
        <source>Switch Audio Source</source>
        <translation>切换音频源</translation>
    </message>
    <message>
        <source>Border Color</source>
        <translation>边框颜色</translation>
    </message>
    <message>
        <source>UMD Enable</source>
        <translation>UMD 启用</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>文字颜色</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>背景颜色</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>SDI IN1</source>
        <translation>SDI 输入1</translation>
    </message>
    <message>
        <source>SDI IN2</source>
        <translation>SDI 输入2</translation>
    </message>
    <message>
        <source>SDI IN3</source>
        <translation>SDI 输入3</translation>
    </message>
    <message>
        <source>SDI IN4</source>
        <translation>SDI 输入4</translation>
    </message>
    <message>
        <source>Meter Enable</source>
        <translation>音频柱启用</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Status Enable</source>
        <translation>状态启用</translation>
    </message>
    <message>
        <source>Character Size</source>
        <translation>字符大小</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>Save to Custom1</source>
        <translation>保存到自定义 1</translation>
    </message>
    <message>
        <source>Load Defaults</source>
        <translation>加载默认</translation>
    </message>
    <message>
        <source>Load Settings</source>
        <translation>加载设置</translation>
    </message>
    <message>
        <source>Save to Custom2</source>
        <translation>保存到自定义 2</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>LANGUAGE</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>版本:</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>画面布局</translation>
    </message>
</context>
<context>
    <name>WholeDeviceActions</name>
    <message>
        <source>Not sent: %1</source>
        <translation>未发送：%1</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>subnet mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>Not sent: the %1 must be four numbers 0-255, like 192.168.1.20.</source>
        <translation>未发送：%1必须是四个0-255的数字，例如 192.168.1.20。</translation>
    </message>
</context>
</TS>
