"use strict";
(function () {
  const datos = JSON.parse(document.getElementById("datos").textContent);
  document.getElementById("total-equipos").textContent = String(datos.equipos.length);
})();
