// The start page's script: sends the typed name to the native command "greet" and shows
// the answer.
const { invoke } = window.__HOSTKIT__.core;

let nameInput;
let message;

async function greet() {
  message.textContent = await invoke("greet", { name: nameInput.value });
}

window.addEventListener("DOMContentLoaded", () => {
  nameInput = document.querySelector("#greet-input");
  message = document.querySelector("#greet-msg");
  document.querySelector("#greet-form").addEventListener("submit", (event) => {
    event.preventDefault();
    greet();
  });
});
