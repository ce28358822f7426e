// Text output on a serial port (COM1 to COM4) at 115200 baud, 8 data bits,
// no parity, 1 stop bit, written straight to the UART's registers and paced
// by a pause of 1 ms before every fifth character instead of waiting for the
// transmitter.
#pragma once

// com: 1 to 4.  Selects COM com for SendComString and sets its UART up
// (interrupts off, divisor 1, 8N1, FIFOs on and cleared with a trigger level
// of 14, DTR, RTS and OUT2 on).  Another number, or a port whose BIOS base
// address is 0, leaves no port selected and writes nothing.
void InitComPort(int com);

// com: not used (output goes to the port of the last InitComPort); text:
// zero-terminated, sent without its terminating zero, with a 1 ms pause
// before characters 0, 5, 10, ...  A character that the port does not take
// in time (the line status shows it still in the transmitter) ends the text:
// the rest is dropped at once, so a stalled port costs one time-out per
// text.  Does nothing without a selected port or for a null text.
void SendComString(int com, const char* text);

// Back to the program-start state: no port selected.
void ResetSerialOutput();
