#pragma once

// Why the tool itself is filling the settings pages, if it is: their change
// handlers then run as for a user's change, but nothing goes to the device.
// One state for the pages, read by every part that sends.
class PageFill
{
public:
    enum Reason {
        Report = 1,   // a device's report is shown; also until the first one came
        Loading = 2,  // defaults or a file go into the pages, to be sent whole
        Language = 4, // the lists are refilled in the other language
    };

    // A list's change goes out only when the user made it.
    bool listMaySend() const { return m_reasons == 0; }
    // A text or a layout leaves on the user's act, also during a language switch.
    bool textMaySend() const { return !(m_reasons & (Report | Loading)); }
    bool is(Reason reason) const { return m_reasons & reason; }

    // Holds `reason` for its lifetime; at its end the reason is over.
    class Scope
    {
    public:
        Scope(PageFill &fill, Reason reason) : m_fill(fill), m_reason(reason) { m_fill.m_reasons |= reason; }
        ~Scope() { m_fill.m_reasons &= ~m_reason; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        PageFill &m_fill;
        Reason m_reason;
    };

private:
    int m_reasons = Report; // nothing is sent before the first report
};
